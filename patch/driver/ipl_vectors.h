// The new-function vectors: entry points near the start of the installed IPL patch. Every hook
// the patcher writes (a V810 jr or jal) targets one of these RAM addresses. Each vector is a
// 4-byte slot of "patches/iplpatch.bin" at file offset (vector - 0xB200).
//
// Names of the hooks that list rows write say which region and site enter them (region by its
// ISO offset, site by its RAM address), so a row of a patch list can be read against this file.
#pragma once

#include <cstdint>

namespace talv {

inline constexpr std::uint32_t kIplPatchRam = 0xB200;     // RAM of the patch file's byte 0
inline constexpr std::uint32_t kFirstIplVector = 0xB20C;
inline constexpr std::uint32_t kLastIplVector = 0xB2CC;
inline constexpr std::uint32_t kIplVectorSpacing = 4;
inline constexpr int kIplVectorCount = 49;

// Vector n (0 to 48).
constexpr std::uint32_t ipl_vector(int n) {
    return kFirstIplVector + static_cast<std::uint32_t>(n) * kIplVectorSpacing;
}

// clang-format off
// Per-level hooks
inline constexpr std::uint32_t kVectorPrintSpeech       = 0xB20C;  //  0 jr,  PrintSpeech site of each level section
inline constexpr std::uint32_t kVectorPrintWeapon       = 0xB210;  //  1 jr,  PrintWeapon site, aLevelWeaponScreen
inline constexpr std::uint32_t kVectorRepairScreen1     = 0xB214;  //  2 jal, first repair-screen site
inline constexpr std::uint32_t kVectorRepairScreen2     = 0xB218;  //  3 jr,  second repair-screen site
inline constexpr std::uint32_t kVectorRepairScreen3     = 0xB21C;  //  4 jr,  third repair-screen site
// Front end (ISO 0x9000) and second front end (ISO 0x1393A000)
inline constexpr std::uint32_t kVectorFrontEnd10A7E     = 0xB220;  //  5 jal, 0x9000: 0x10A7E
inline constexpr std::uint32_t kVectorFrontEnd1461C     = 0xB224;  //  6 jr,  0x9000: 0x1461C
inline constexpr std::uint32_t kVectorFrontEnd15988     = 0xB228;  //  7 jal, 0x9000: 0x15988, 0x15C1A; 0x1393A000: 0x144C8, 0x1475A
inline constexpr std::uint32_t kVectorFrontEnd157FC     = 0xB22C;  //  8 jr,  0x9000: 0x157FC; 0x1393A000: 0x1433C
inline constexpr std::uint32_t kVectorFrontEnd153C2     = 0xB230;  //  9 jal, 0x9000: 0x153C2; 0x1393A000: 0x13F02
inline constexpr std::uint32_t kVectorFrontEnd153D6     = 0xB234;  // 10 jal, 0x9000: 0x153D6; 0x1393A000: 0x13F16
inline constexpr std::uint32_t kVectorFrontEnd15402     = 0xB238;  // 11 jal, 0x9000: 0x15402; 0x1393A000: 0x13F42
inline constexpr std::uint32_t kVectorFrontEnd14F16     = 0xB23C;  // 12 jal, 0x9000: 0x14F16; 0x1393A000: 0x13A56
inline constexpr std::uint32_t kVectorFrontEnd14F7C     = 0xB240;  // 13 jal, 0x9000: 0x14F7C; 0x1393A000: 0x13ABC
inline constexpr std::uint32_t kVectorFrontEnd150C0     = 0xB244;  // 14 jal, 0x9000: 0x150C0; 0x1393A000: 0x13C00
inline constexpr std::uint32_t kVectorFrontEnd16478     = 0xB248;  // 15 jr,  0x9000: 0x16478; 0x1393A000: 0x14FB8
// Region ISO 0x139EA000
inline constexpr std::uint32_t kVectorRegion139EA29DFC  = 0xB24C;  // 16 jal, 0x29DFC
inline constexpr std::uint32_t kVectorRegion139EA29B34  = 0xB250;  // 17 jr,  0x29B34
inline constexpr std::uint32_t kVectorRegion139EA29B9C  = 0xB254;  // 18 jr,  0x29B9C
inline constexpr std::uint32_t kVectorRegion139EA1527A  = 0xB258;  // 19 jal, 0x1527A
inline constexpr std::uint32_t kVectorRegion139EA1537E  = 0xB25C;  // 20 jr,  0x1537E
inline constexpr std::uint32_t kVectorRegion139EA153D8  = 0xB260;  // 21 jr,  0x153D8
// Level screen: LoadDead
inline constexpr std::uint32_t kVectorLoadDead          = 0xB264;  // 22 jal, LoadDead site, level rows other than 21 to 27
inline constexpr std::uint32_t kVectorLoadDeadLate      = 0xB268;  // 23 jal, LoadDead site, level rows 21 to 27
inline constexpr std::uint32_t kVectorLoadDeadPlus18    = 0xB26C;  // 24 jal, LoadDead site + 0x18
// Front end (ISO 0x9000)
inline constexpr std::uint32_t kVectorFrontEnd10AC8     = 0xB270;  // 25 jal, 0x10AC8
inline constexpr std::uint32_t kVectorFrontEnd10AB8     = 0xB274;  // 26 jal, 0x10AB8
inline constexpr std::uint32_t kVectorFrontEnd1608E     = 0xB278;  // 27 jr,  0x1608E
// Level screen: HUD, and the video fix
inline constexpr std::uint32_t kVectorHudSiteA          = 0xB27C;  // 28 jal, HUD site A + 4
inline constexpr std::uint32_t kVectorHudSiteC          = 0xB280;  // 29 jal, HUD site C + 4
inline constexpr std::uint32_t kVectorVideoFix          = 0xB284;  // 30 jr at the first video fix site, jal at the second
// Credits regions
inline constexpr std::uint32_t kVectorEndOfGame11FC0    = 0xB288;  // 31 jal, 0x14A4A000: 0x11FC0
inline constexpr std::uint32_t kVectorRegion14B1A11C52  = 0xB28C;  // 32 jal, 0x14B1A000: 0x11C52
// Zone subtitles (ISO 0x12596000)
inline constexpr std::uint32_t kVectorZoneSubtitle10084 = 0xB290;  // 33 jal, 0x10084
inline constexpr std::uint32_t kVectorZoneSubtitle1068E = 0xB294;  // 34 jal, 0x1068E
inline constexpr std::uint32_t kVectorZoneSubtitle1172C = 0xB298;  // 35 jr,  0x1172C
inline constexpr std::uint32_t kVectorZoneSubtitle10900 = 0xB29C;  // 36 jal, 0x10900
// Front end (ISO 0x9000)
inline constexpr std::uint32_t kVectorFrontEnd10A8C     = 0xB2A0;  // 37 jal, 0x10A8C
inline constexpr std::uint32_t kVectorUnused            = 0xB2A4;  // 38 no hook enters it
// Kelmorvin intro (ISO 0x138BA000) and level 21 program (ISO 0x1532A000)
inline constexpr std::uint32_t kVectorKelmorvin10574    = 0xB2A8;  // 39 jal, 0x138BA000: 0x10574
inline constexpr std::uint32_t kVectorKelmorvin10726    = 0xB2AC;  // 40 jal, 0x138BA000: 0x10726
inline constexpr std::uint32_t kVectorKelmorvin11326    = 0xB2B0;  // 41 jal, 0x138BA000: 0x11326
inline constexpr std::uint32_t kVectorKelmorvin11514    = 0xB2B4;  // 42 jal, 0x138BA000: 0x11514; 0x1532A000: 0x2CC7C
inline constexpr std::uint32_t kVectorKelmorvin115F4    = 0xB2B8;  // 43 jal, 0x138BA000: 0x115F4; 0x1532A000: 0x2CD5C
inline constexpr std::uint32_t kVectorKelmorvin1172A    = 0xB2BC;  // 44 jr,  0x138BA000: 0x1172A
inline constexpr std::uint32_t kVectorKelmorvin112BC    = 0xB2C0;  // 45 jr,  0x138BA000: 0x112BC; 0x1532A000: 0x2CA24
inline constexpr std::uint32_t kVectorLevel21_2CA8E     = 0xB2C4;  // 46 jal, 0x1532A000: 0x2CA8E
inline constexpr std::uint32_t kVectorLevel21_2CE92     = 0xB2C8;  // 47 jr,  0x1532A000: 0x2CE92
// Region ISO 0x126800
inline constexpr std::uint32_t kVectorRegion126800_10708 = 0xB2CC; // 48 jal, 0x10708
// clang-format on

// Every vector in slot order, for code that walks them (and for checking the names above).
// clang-format off
inline constexpr std::uint32_t aIplVectors[kIplVectorCount] = {
    kVectorPrintSpeech,       kVectorPrintWeapon,       kVectorRepairScreen1,     kVectorRepairScreen2,
    kVectorRepairScreen3,     kVectorFrontEnd10A7E,     kVectorFrontEnd1461C,     kVectorFrontEnd15988,
    kVectorFrontEnd157FC,     kVectorFrontEnd153C2,     kVectorFrontEnd153D6,     kVectorFrontEnd15402,
    kVectorFrontEnd14F16,     kVectorFrontEnd14F7C,     kVectorFrontEnd150C0,     kVectorFrontEnd16478,
    kVectorRegion139EA29DFC,  kVectorRegion139EA29B34,  kVectorRegion139EA29B9C,  kVectorRegion139EA1527A,
    kVectorRegion139EA1537E,  kVectorRegion139EA153D8,  kVectorLoadDead,          kVectorLoadDeadLate,
    kVectorLoadDeadPlus18,    kVectorFrontEnd10AC8,     kVectorFrontEnd10AB8,     kVectorFrontEnd1608E,
    kVectorHudSiteA,          kVectorHudSiteC,          kVectorVideoFix,          kVectorEndOfGame11FC0,
    kVectorRegion14B1A11C52,  kVectorZoneSubtitle10084, kVectorZoneSubtitle1068E, kVectorZoneSubtitle1172C,
    kVectorZoneSubtitle10900, kVectorFrontEnd10A8C,     kVectorUnused,            kVectorKelmorvin10574,
    kVectorKelmorvin10726,    kVectorKelmorvin11326,    kVectorKelmorvin11514,    kVectorKelmorvin115F4,
    kVectorKelmorvin1172A,    kVectorKelmorvin112BC,    kVectorLevel21_2CA8E,     kVectorLevel21_2CE92,
    kVectorRegion126800_10708,
};
// clang-format on

}  // namespace talv
