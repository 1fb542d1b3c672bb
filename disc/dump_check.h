// One pass over a dump's data track: the CRC32 of the bytes its own BIN would hold (the figure
// preservation databases list), every sector from its INDEX 01 to the track's end checked
// against the address and mode it should have, and the user data handed on in order, which is
// the original track for the caller to write or compare.
//
// The track is read a piece (about 1 MB) at a time by Platform::read_at, so memory stays a few
// pieces per thread whatever the track's size. Pieces are read and checked on threads while
// the caller's thread hands the user data of those before them to the sink, in order.
//
// A MODE2/2352 track is expected to hold form 1 sectors: a form 2 sector there carries 2324
// bytes that a track of 2048-byte sectors cannot hold, so it counts as damaged whatever its own
// EDC says, unless those bytes are all zero (a gap, as some MODE2 dumps write them; it gives
// 2048 zeros). Either way its own checks (sync, address, mode, a non-zero EDC) apply. A
// MODE1/2048 track (an ISO) has no sector structure to check: its bytes are the user data.
//
// Whether the user data past some sector is zero (a postgap a BIN holds) is the sink's to
// check: only the caller knows how many sectors the original track has.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/platform.h"
#include "common/win_error.h"
#include "disc/dump_tracks.h"
#include "disc/sector_codec.h"

namespace talv {

// The damaged sectors a check keeps to tell; those past them are counted.
inline constexpr std::size_t kKeptDumpFaults = 10;

// What the edition prints after the damaged sectors.
inline constexpr char kDamagedDumpLine[] = "the dump is damaged: dump the disc again";

// Takes the next user data of the track, in pieces of any size; a code other than success
// stops the pass with it. It runs on the caller's thread, and must not throw.
using UserDataSink = std::function<WinError(std::span<const std::uint8_t> user)>;

struct DumpFault {
    std::uint32_t track = 0;   // its number on the sheet
    std::uint32_t sector = 0;  // absolute: the header should give it + 150
    std::string file;          // as the sheet names it
    std::uint64_t offset = 0;  // of the sector's first byte in that file
    SectorMode mode = SectorMode::Mode1;  // the mode its track holds
    SectorCheck check;                    // what check_sector found
    bool form2 = false;        // a MODE2 form 2 sector of data, where the track holds form 1
    std::array<std::uint8_t, kHeaderBytes> header{};  // the address and mode bytes found
};

struct DumpCheck {
    // A failed read's code (kErrorHandleEof: the file ended first), kErrorCancelled for Ctrl-C,
    // the sink's code, or kErrorInvalidParameter for tracks or handles that do not fit together.
    WinError error = kErrorSuccess;
    bool sink_failed = false;        // the error is the sink's
    std::uint64_t error_offset = 0;  // where in the data track's file a read failed
    std::uint32_t crc32 = 0;         // of the data track's track_file range, once finished
    std::uint64_t bytes = 0;         // that range's length
    std::uint64_t sectors = 0;       // from INDEX 01 to the track's end
    std::uint64_t fault_count = 0;   // damaged sectors, all of them
    std::vector<DumpFault> faults;   // the first kKeptDumpFaults, in the track's order

    [[nodiscard]] bool finished() const { return error == kErrorSuccess; }
    [[nodiscard]] bool whole() const { return finished() && fault_count == 0; }
};

// Threads a check runs on: the processors this process may use, at most 16.
[[nodiscard]] unsigned dump_check_threads();

// Sectors from INDEX 01 past which the data track holds its postgap, whose sectors a dump may
// hold in any of the common gap codings: as a data sector of zero user data, but also as an
// all-zero block or a mode 0 sector at its address, both taken as zero user data. None: every
// sector must be a data sector.
inline constexpr std::uint64_t kNoGapSectors = UINT64_MAX;

// Reads and checks dump's data track from the file that files[track.file] holds (handles by
// file index, Platform::hold_file's), handing its user data to sink. With threads 1 all of it
// runs on the calling thread; the sink always does.
[[nodiscard]] DumpCheck check_dump_track(const DumpTracks& dump, std::span<const Handle> files,
                                         const UserDataSink& sink,
                                         unsigned threads = dump_check_threads(),
                                         std::uint64_t gaps_from = kNoGapSectors);

// One damaged sector in a line, e.g. track 02, sector 4650 (address 01:04:00), "X (Track 2).bin"
// at byte 0x00a3c800: the EDC does not match. The address is the one its header should hold.
[[nodiscard]] std::string dump_fault_line(const DumpFault& fault);

// How many sectors are damaged, and how many of them the lines before it listed.
[[nodiscard]] std::string dump_fault_count_line(const DumpCheck& check);

}  // namespace talv
