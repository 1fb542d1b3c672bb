/*
 * Asks the disc what it holds at an absolute sector, then fills in audio directly or hands user
 * data to the codec in the disc's mode. It keeps no state of its own between calls; the dump
 * writer calls it for different sectors from several pool parts.
 */
#include "dump_sectors.h"

#include <algorithm>

#include "dump_audio.h"

namespace talv::standin {

namespace {

constexpr std::array<std::uint8_t, kUserDataBytes> aZeroUserData{};

bool write_data_sector(SectorMode mode, std::uint32_t sector, std::span<const std::uint8_t> user,
                       std::span<std::uint8_t> out) {
    const EncodeStatus status = mode == SectorMode::Mode2
                                    ? encode_mode2_form1(sector, kDumpSubheader, user, out)
                                    : encode_mode1(sector, user, out);
    return status == EncodeStatus::Written;
}

}  // namespace

bool write_raw_sector(const StandinDisc& disc, std::uint32_t sector,
                      std::span<const std::uint8_t> user,
                      std::span<std::uint8_t, kRawSectorBytes> out) {
    const SectorSource source = disc.source(sector);
    switch (source.content) {
        case SectorContent::Tone:
            write_tone_sector(source.track, source.index, out);
            return true;
        case SectorContent::Silence:
            std::fill(out.begin(), out.end(), std::uint8_t{0});
            return true;
        case SectorContent::DataGap:
            // A gap is encoded like real data, under its absolute sector number; only its user
            // bytes are zero.
            return write_data_sector(disc.options().mode, sector, aZeroUserData, out);
        case SectorContent::Data:
            return write_data_sector(disc.options().mode, sector, user, out);
    }
    // Reached only by a value outside the enum, which the caller then treats as a refused sector.
    return false;
}

}  // namespace talv::standin
