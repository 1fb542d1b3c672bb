// The track CRC's rate in bytes per second: one pass over bytes in memory, and the read pass over
// a 256 MB file (in the page cache after its first round) on one thread against several, with
// the CPU time (every thread's, user + sys) a pass takes beside its wall time: past the threads
// that saturate the memory's reads, more threads only cost CPU.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "bench/bench_data.h"
#include "common/platform.h"
#include "edition/run/track_crc.h"

namespace {

constexpr std::size_t kTrackBytes = std::size_t{256} << 20;

// This process's CPU time so far, every thread's, in seconds.
double process_cpu_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

const std::vector<std::uint8_t>& track() {
    static const std::vector<std::uint8_t> bytes = talv::bench::pseudo_random_bytes(kTrackBytes);
    return bytes;
}

// The same bytes in a file of their own, removed when the program ends.
const std::string& track_file() {
    static const struct File {
        std::string path = (std::filesystem::temp_directory_path() /
                            ("talv-bench-crc-" + std::to_string(::getpid()) + ".bin"))
                               .string();
        File() {
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(track().data()),
                       static_cast<std::streamsize>(track().size()));
        }
        ~File() { std::remove(path.c_str()); }
    } file;
    return file.path;
}

void BM_Crc32Of(benchmark::State& state) {
    const auto& bytes = track();
    for (auto _ : state) benchmark::DoNotOptimize(talv::crc32_of(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Crc32Of)->UseRealTime()->Unit(benchmark::kMillisecond);

// Argument: threads (0: as many as the library picks for this machine).
void BM_ReadPass(benchmark::State& state) {
    const auto threads = static_cast<unsigned>(state.range(0));
    talv::Platform& os = talv::platform();
    talv::Handle file = talv::kNoHandle;
    if (os.open_file(track_file().c_str(), talv::Access::Read, file) != talv::kErrorSuccess) {
        state.SkipWithError("the bench file cannot be opened");
        return;
    }
    const double cpu_before = process_cpu_seconds();
    for (auto _ : state) {
        talv::BlockReads pass = talv::whole_file_reads(file, kTrackBytes);
        const talv::BlockReadsDone done =
            threads == 0 ? talv::read_block_crcs(std::span(&pass, 1))
                         : talv::read_block_crcs(std::span(&pass, 1), threads);
        if (done.unfinished == 0) state.SkipWithError("a read failed");
        benchmark::DoNotOptimize(talv::joined_crc32(pass.table));
    }
    const double cpu = process_cpu_seconds() - cpu_before;
    (void)os.close_handle(file);
    state.counters["cpu_ms_per_pass"] =
        1e3 * cpu / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTrackBytes));
}
BENCHMARK(BM_ReadPass)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(6)->Arg(8)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
