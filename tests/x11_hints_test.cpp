// What the X11 backend tells a desktop of the launcher's start, where no display is needed.
#include <gtest/gtest.h>

#include <string>

// After the test framework, whose names Xlib's macros (None) would take.
#include "backends/x11/X11WindowHints.h"

using namespace vcl;

TEST(StartupTime, IsTheNumberAfterTheLastTimeMark) {
  struct TCase {
    const char* Id;
    Time Expected;
  };
  const TCase Cases[] = {
      {"gio-1234-host-app-0_TIME5678", 5678},
      {"host;1;2;3_TIME4294967295", 4294967295u},
      {"a_TIME1_TIME2", 2},
      {"x_TIME77 rest", 77},
      {"", 0},
      {"no-time-here", 0},
      {"x_TIME", 0},
      {"x_TIMEabc", 0},
      {"x_TIME4294967296", 0},  // beyond the server's 32 bits
      {"x_TIME99999999999999999999999", 0},
  };
  for (const TCase& C : Cases) EXPECT_EQ(StartupTime(C.Id), C.Expected) << C.Id;
}

TEST(StartupMessagePieces, CarryTheMessageAndItsNulInTwentyByteClientMessages) {
  EXPECT_EQ(StartupMessagePieces(""), std::vector<std::string>{std::string(1, '\0')});
  const std::string Nineteen(19, 'a');
  EXPECT_EQ(StartupMessagePieces(Nineteen), std::vector<std::string>{Nineteen + '\0'});
  // Twenty bytes fill the first piece: the nul takes a second.
  const std::string Twenty(20, 'b');
  EXPECT_EQ(StartupMessagePieces(Twenty), (std::vector<std::string>{Twenty, std::string(1, '\0')}));
  // A nul inside would end the message early for its readers: the message ends there.
  EXPECT_EQ(StartupMessagePieces(std::string("ab\0cd", 5)),
            std::vector<std::string>{std::string("ab\0", 3)});
}
