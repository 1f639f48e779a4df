// The headless suite's main under Node: the suite less what a WebAssembly program cannot do there.
// Left out unless a filter is given (ctest runs each test by name):
//   CrashSafety, ProgramFolder      start other processes (the game, the score writer), kill them
//   LockedScoreFile                 another process holding the score file's lock
//   SharedScoreFile                 file modes, owners and groups, which Node's files do not keep
//   ScoreFile.EveryCaseFromReadToWrite, ScoreFile.AFailedWriteLeavesTheOldFileAndSaysWhy
//                                   they read what the game says on standard error, which
//                                   GoogleTest cannot capture under Node (every other check of
//                                   theirs passes); the page's storage is tested in browsers
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  GTEST_FLAG_SET(filter,
                 "-CrashSafety.*:ProgramFolder.*:LockedScoreFile.*:SharedScoreFile.*:"
                 "ScoreFile.EveryCaseFromReadToWrite:ScoreFile.AFailedWriteLeavesTheOldFileAndSaysWhy");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
