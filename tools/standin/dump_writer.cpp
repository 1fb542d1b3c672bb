/*
 * Writes the dump's files piece by piece, then the cue sheet. For a raw piece the calling thread
 * reads the original's sectors and the pool encodes them, while a background task writes the piece
 * before it. One DumpRun carries the pool and the buffers from file to file, and failures are
 * thrown from the calling thread.
 */
#include "dump_writer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/parallel_parts.h"
#include "dump_cue.h"
#include "dump_sectors.h"

namespace talv::standin {

namespace {

namespace fs = std::filesystem;

// Sectors made and written at a time: about 9.6 MB of raw sectors, few enough writes that
// their cost vanishes, and enough work to share out to every core.
constexpr std::uint32_t kPieceSectors = 4096;

// The original's sectors, read as the dump needs them.
class OriginalTrack {
public:
    explicit OriginalTrack(const fs::path& path) : m_path(path), m_file(path, std::ios::binary) {
        if (!m_file) throw std::runtime_error("cannot read " + path.string());
        m_file.seekg(0, std::ios::end);
        const auto size = static_cast<std::uint64_t>(m_file.tellg());
        // The stream is tested as well because tellg gives -1 after a failed seek. An empty file
        // passes, with zero sectors.
        if (!m_file || size % kUserDataBytes != 0)
            throw std::runtime_error(path.string() + " is not a whole number of 2048-byte sectors");
        m_sectors = size / kUserDataBytes;
    }
    [[nodiscard]] std::uint64_t sectors() const { return m_sectors; }

    // Seeks on each call, so ranges may come in any order, but the calls share one stream position
    // and must not overlap in time. A short read throws.
    void read(std::uint32_t first, std::uint32_t count, std::uint8_t* out) {
        const auto bytes = static_cast<std::streamsize>(std::size_t{count} * kUserDataBytes);
        m_file.seekg(static_cast<std::streamoff>(first) * kUserDataBytes);
        m_file.read(reinterpret_cast<char*>(out), bytes);
        if (!m_file || m_file.gcount() != bytes)
            throw std::runtime_error("cannot read " + m_path.string());
    }

private:
    fs::path m_path;
    std::ifstream m_file;
    std::uint64_t m_sectors = 0;
};

// Holds references, so the disc and the original must outlive it. The pool's parts only read user,
// which is refilled between their runs.
struct DumpRun {
    DumpRun(const StandinDisc& disc_, OriginalTrack& original_)
        : disc(disc_), original(original_), user(kPieceSectors * kUserDataBytes) {}

    const StandinDisc& disc;
    OriginalTrack& original;
    PartPool pool;
    const unsigned threads = usable_threads(8);
    std::vector<std::uint8_t> user;  // the original's sectors of the piece being made
    // One piece is written while the next is made.
    std::array<std::vector<std::uint8_t>, 2> pieces;
};

// The original's sectors among [first, first + count) into user, each at its place there.
void read_user_data(DumpRun& run, std::uint32_t first, std::uint32_t count, std::uint8_t* user) {
    const DiscTrack& data = run.disc.data_track();
    const std::uint32_t data_end = data.start + static_cast<std::uint32_t>(run.original.sectors());
    // Clips the piece to the data. In the single BIN's first piece, sectors 0 to 4095 meet data
    // starting at 525, so a long enough original has its sectors 0 to 3570 read into slots 525
    // onwards. Slots outside the overlap keep older bytes, which write_raw_sector ignores for
    // tones and gaps. A piece without data gives from >= to and reads nothing.
    const std::uint32_t from = std::max(first, data.start);
    const std::uint32_t to = std::min(first + count, data_end);
    if (from < to)
        run.original.read(from - data.start, to - from, user + (from - first) * kUserDataBytes);
}

void make_raw_sectors(DumpRun& run, std::uint32_t first, std::uint32_t count,
                      std::vector<std::uint8_t>& piece) {
    read_user_data(run, first, count, run.user.data());
    piece.resize(static_cast<std::size_t>(count) * kRawSectorBytes);
    // Rounded up so that no sector is left over. With 8 threads, 4096 sectors give 512 a part; 10
    // sectors give 2, and the clamps below leave parts 5 to 7 empty.
    const std::uint32_t per_part = (count + run.threads - 1) / run.threads;
    // Atomic because several parts may set it at once; the throw waits until the pool has run,
    // outside the parts.
    std::atomic<bool> refused{false};
    run.pool.run(run.threads, [&](std::size_t part) {
        const auto begin =
            static_cast<std::uint32_t>(std::min<std::size_t>(part * per_part, count));
        const std::uint32_t end = std::min(begin + per_part, count);
        for (std::uint32_t i = begin; i < end; ++i) {
            const std::span<std::uint8_t, kRawSectorBytes> out(
                piece.data() + static_cast<std::size_t>(i) * kRawSectorBytes, kRawSectorBytes);
            const auto user = std::span(run.user).subspan(i * kUserDataBytes, kUserDataBytes);
            if (!write_raw_sector(run.disc, first + i, user, out)) refused = true;
        }
    });
    if (refused) throw std::runtime_error("a sector of the dump could not be encoded");
}

void make_piece(DumpRun& run, const DumpFile& file, std::uint32_t first, std::uint32_t count,
                std::vector<std::uint8_t>& piece) {
    if (!file.user_only) return make_raw_sectors(run, first, count, piece);
    piece.resize(static_cast<std::size_t>(count) * kUserDataBytes);
    read_user_data(run, first, count, piece.data());
}

void write_dump_file(DumpRun& run, const DumpFile& file, const fs::path& path) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    if (!stream) throw std::runtime_error("cannot create " + path.string());
    bool written = true;
    BackgroundTask writer;  // after stream and written: joined before they go
    std::size_t next = 0;
    for (std::uint32_t first = file.first; first < file.end;) {
        const std::uint32_t count = std::min(kPieceSectors, file.end - first);
        std::vector<std::uint8_t>& piece = run.pieces[next];
        make_piece(run, file, first, count, piece);
        writer.join();  // written is the writer's until then
        if (!written) break;
        writer.start([&stream, &written, &piece] {
            stream.write(reinterpret_cast<const char*>(piece.data()),
                         static_cast<std::streamsize>(piece.size()));
            written = static_cast<bool>(stream);
        });
        // The other buffer belonged to the write joined above, so it is free to refill: the third
        // piece is made in buffer 0 while the second is written from buffer 1.
        next ^= 1;
        first += count;
    }
    writer.join();
    // Buffered bytes can still fail to reach the file here, so the stream is tested once more
    // after closing.
    stream.close();
    if (!written || !stream) throw std::runtime_error("cannot write " + path.string());
}

void write_cue_sheet(const fs::path& path, const std::string& text) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    stream.close();
    // One test covers opening, writing and closing, since a failure in any of them leaves the
    // stream failed.
    if (!stream) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

fs::path write_disc_dump(const fs::path& original, const fs::path& folder, DumpOptions options) {
    OriginalTrack track(original);
    // Comes before the folder is created, so a track too long for a disc leaves no dump folder
    // behind.
    const StandinDisc disc(track.sectors(), options);
    fs::create_directories(folder);
    DumpRun run(disc, track);
    for (const DumpFile& file : disc.files()) write_dump_file(run, file, folder / file.name);
    // Last, so a cue sheet names only files written whole.
    const fs::path cue = folder / cue_sheet_name();
    write_cue_sheet(cue, cue_sheet_text(disc));
    return cue;
}

}  // namespace talv::standin
