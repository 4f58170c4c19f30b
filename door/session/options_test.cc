/*
 * Checks how a list of parameters becomes an Options value: which character picks an option, how
 * the text behind it is read, what is kept as unknown and what ends the examination early. Each
 * test hands literal parameters to ReadOptions and looks at the fields it returns. Nothing is
 * shared between the tests, so they can run in any order.
 */
#include "door/session/options.h"

#include <gtest/gtest.h>

namespace session {
namespace {

// The first character may be anything, so "xl" means the same as "/L", while "L" alone has no
// second character and sets nothing. Letters after the second are ignored for this option: "/Lots"
// is still local mode.
TEST(ReadOptions, OnlyTheSecondCharacterCounts) {
  struct Case {
    std::vector<std::string> parameters;
    bool local;
  } cases[] = {
      {{"/L"}, true}, {{"/l"}, true},    {{"-L"}, true},
      {{"xl"}, true}, {{"/"}, false},    {{"L"}, false},
      {{""}, false},  {{"/Lots"}, true}, {{"/Z", "/9", "/L"}, true},
  };
  for (const Case& c : cases) {
    Options options = ReadOptions(c.parameters);
    // The rows share this one line, so the parameters are printed to tell which of them failed.
    EXPECT_EQ(options.localMode, c.local) << testing::PrintToString(c.parameters);
  }
}

// What is no option is kept to be named to the sysop, in order; the
// options around it still count.
TEST(ReadOptions, ParametersThatAreNoOptionAreKept) {
  struct Case {
    std::vector<std::string> parameters;
    // An empty parameter is dropped without being reported: "/", "L", "", "/A" leaves only "/" and
    // "L".
    std::vector<std::string> unknown;
  } cases[] = {
      {{"/Z", "/9", "/L"}, {"/Z", "/9"}},
      {{"/", "L", "", "/A"}, {"/", "L"}},
      {{"/x", "--port=3", "/C"}, {"/x", "--port=3"}},
      {{"/a", "/C", "/d", "/G", "/n", "/Lots", "/P-", "/F/x", "/I3", "/T", "/UA"}, {}},
      {{"/Q", "/?", "/W"}, {"/Q"}},  // nothing after the help is examined
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.parameters));
    EXPECT_EQ(ReadOptions(c.parameters).unknown, c.unknown);
  }
  EXPECT_TRUE(ReadOptions({"/Z", "/L"}).localMode);
}

// The letters come in both cases, so this also holds that case does not matter.
TEST(ReadOptions, EveryFlag) {
  Options options = ReadOptions({"/a", "/C", "/d", "/G", "/n"});
  EXPECT_TRUE(options.allowAnonymous);
  EXPECT_TRUE(options.censorOn);
  EXPECT_TRUE(options.trustDropFileRip);
  EXPECT_EQ(options.screens, wall::ScreenChoice::kDisplayFiles);
  // Flags that were not given must stay off; this catches a letter that sets a second field as
  // well.
  EXPECT_FALSE(options.localMode);
  EXPECT_FALSE(options.showHelp);
}

// /G sends the sysop's files whatever /N says, in either order; /N alone
// chooses the second colours of the built-in screens.
TEST(ReadOptions, ScreensChosenByNAndG) {
  using wall::ScreenChoice;
  // The row with no parameters pins the default, the built-in screens in their first colours.
  const std::pair<std::vector<std::string>, ScreenChoice> cases[] = {
      {{}, ScreenChoice::kBuiltIn},
      {{"/N"}, ScreenChoice::kBuiltInNorm},
      {{"/G"}, ScreenChoice::kDisplayFiles},
      {{"/N", "/G"}, ScreenChoice::kDisplayFiles},
      {{"/G", "/N"}, ScreenChoice::kDisplayFiles},
  };
  for (const auto& [parameters, screens] : cases) {
    Options options = ReadOptions(parameters);
    EXPECT_EQ(options.screens, screens) << testing::PrintToString(parameters);
  }
}

TEST(ReadOptions, HelpStopsTheExamination) {
  // /A stands before the help and counts; /L stands after it and is not reached.
  Options options = ReadOptions({"/A", "/?", "/L"});
  EXPECT_TRUE(options.showHelp);
  EXPECT_TRUE(options.allowAnonymous);
  EXPECT_FALSE(options.localMode);
  EXPECT_TRUE(ReadOptions({"/L", "/?"}).showHelp);
}

// By the letter rule "--Version" has '-' as its second character, which is no option, so the
// examination goes on and the /L behind it counts. In the third row /L was read before the stop
// and keeps its effect.
TEST(ReadOptions, LongWordsAreTakenWholeAndStopTheExamination) {
  struct Case {
    std::vector<std::string> parameters;
    bool help, version, local;
  } cases[] = {
      {{"--help", "/L"}, true, false, false},
      {{"--version", "/L"}, false, true, false},
      {{"/L", "--version"}, false, true, true},
      // Only the exact words: anything else is a letter option as ever.
      {{"--Version", "/L"}, false, false, true},
      {{"--versions"}, false, false, false},
      {{"-l", "--"}, false, false, true},
  };
  for (const Case& c : cases) {
    Options options = ReadOptions(c.parameters);
    EXPECT_EQ(options.showHelp, c.help) << testing::PrintToString(c.parameters);
    EXPECT_EQ(options.showVersion, c.version) << testing::PrintToString(c.parameters);
    EXPECT_EQ(options.localMode, c.local) << testing::PrintToString(c.parameters);
  }
}

TEST(ReadOptions, ManyParametersAreAllExamined) {
  // Forty unknown parameters stand before /C, so a limit of 40 or fewer on those examined would
  // leave censorOn false.
  std::vector<std::string> parameters(40, "/X");
  parameters.push_back("/C");
  Options options = ReadOptions(parameters);
  EXPECT_TRUE(options.censorOn);
}

TEST(ReadOptions, PortPathIsTheRestOfTheParameter) {
  EXPECT_EQ(ReadOptions({"/P/dev/ttyUSB0"}).portPath, "/dev/ttyUSB0");
  // "-" is the value by which RunDoor knows that the caller is on standard input and output.
  EXPECT_EQ(ReadOptions({"-p-"}).portPath, "-");
  // A repeated option replaces the earlier value.
  EXPECT_EQ(ReadOptions({"/Pone", "/Ptwo"}).portPath, "two");
  EXPECT_EQ(ReadOptions({"/A"}).portPath, "");
}

TEST(ReadOptions, DropFileIsTheRestOfTheParameter) {
  EXPECT_EQ(ReadOptions({"/F/bbs/node3"}).dropFile, "/bbs/node3");
  EXPECT_EQ(ReadOptions({"-fdoor32.sys"}).dropFile, "door32.sys");
  // Empty means that /F was not given; FindDropFile then searches the configuration's folder.
  EXPECT_EQ(ReadOptions({"/A"}).dropFile, "");
}

// Only digits with a value from 0 to 1440 are taken: 1440 is kept and 1441 refused, and leading
// zeros do no harm, so "007" gives 7. A sign, a blank, a word or nothing at all leaves the default
// of 5 and fills badIdleValue.
TEST(ReadOptions, IdleMinutes) {
  struct Case {
    std::string parameter;
    int minutes;  // what the setting holds afterwards (default 5)
    bool bad;
  } cases[] = {
      {"/I10", 10, false},  {"-i0", 0, false},   {"/I1440", 1440, false}, {"/I1441", 5, true},
      {"/I", 5, true},      {"/Iten", 5, true},  {"/I-1", 5, true},       {"/I 3", 5, true},
      {"/I99999", 5, true}, {"/I007", 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    Options options = ReadOptions({c.parameter});
    EXPECT_EQ(options.idleMinutes, c.minutes);
    EXPECT_EQ(options.badIdleValue.has_value(), c.bad);
  }
}

// Detection is asked for only by a single A directly after the U; "/Ux" and "/UAA" are a plain
// yes. Of several such parameters the last one decides.
TEST(ReadOptions, Utf8Caller) {
  struct Case {
    std::vector<std::string> parameters;
    Utf8Caller utf8;
  } cases[] = {
      {{"/A"}, Utf8Caller::kNo},         {{"/U"}, Utf8Caller::kYes},
      {{"-u"}, Utf8Caller::kYes},        {{"xU"}, Utf8Caller::kYes},
      {{"/UA"}, Utf8Caller::kDetect},    {{"-ua"}, Utf8Caller::kDetect},
      {{"/Ux"}, Utf8Caller::kYes},       {{"/UAA"}, Utf8Caller::kYes},
      {{"/UA", "/U"}, Utf8Caller::kYes}, {{"/U", "/UA"}, Utf8Caller::kDetect},
      {{"U"}, Utf8Caller::kNo},
  };
  for (const Case& c : cases) {
    Options options = ReadOptions(c.parameters);
    EXPECT_EQ(options.utf8Caller, c.utf8) << testing::PrintToString(c.parameters);
  }
}

}  // namespace
}  // namespace session
