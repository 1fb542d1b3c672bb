#!/usr/bin/env bash
# The tests of what runs on threads, built with ThreadSanitizer: the file table's reads beside
# opens and closes, view faults on many threads, the pool of merge threads, the CRC passes, the
# rows merged on threads, the remix runs, talv-edition's first two steps run side by side, a
# dump's data track checked on threads, the English disc's sectors made on them and the stand-in
# dump written so. A race stops the run with the report (exit code 66).
#
#   tools/run_tsan.sh      (builds the tsan preset into build/tsan first)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tsan >/dev/null
cmake --build --preset tsan
export TSAN_OPTIONS="halt_on_error=1 exitcode=66"
tests=build/tsan/tests
"$tests/common_tests" --gtest_filter='PlatformBackend.*:Output.*:RunParts.*:RunInOrder.*:BackgroundTask.*:ViewFaults.*' --gtest_brief=1
"$tests/track_crc_tests" --gtest_brief=1
"$tests/mix_frames_tests" --gtest_brief=1
"$tests/mix_driver_tests" --gtest_brief=1
"$tests/edition_tests" --gtest_filter='FirstSteps.*' --gtest_brief=1
"$tests/disc_tests" --gtest_filter='DumpCheck*:DiscWriter.*' --gtest_brief=1
"$tests/end_to_end_tests" --gtest_filter='StandinDumpWriter.*:Layouts/StandinDump.*TracksMode1*' --gtest_brief=1
echo "ThreadSanitizer found no race."
