// Code page 437's accented letters (80 to 9A and A0 to A5 hex) with their
// UTF-8 forms, for the tests of the cleaning and the UTF-8 channel.
#pragma once

namespace test_letters {

struct Letter {
  const char* name;
  const char* utf8;
  char cp437;
};
inline constexpr Letter kLetters[] = {
    {"e acute", "\xc3\xa9", '\x82'},      {"e grave", "\xc3\xa8", '\x8a'},
    {"e circumflex", "\xc3\xaa", '\x88'}, {"e diaeresis", "\xc3\xab", '\x89'},
    {"a grave", "\xc3\xa0", '\x85'},      {"a circumflex", "\xc3\xa2", '\x83'},
    {"a diaeresis", "\xc3\xa4", '\x84'},  {"a ring", "\xc3\xa5", '\x86'},
    {"c cedilla", "\xc3\xa7", '\x87'},    {"i diaeresis", "\xc3\xaf", '\x8b'},
    {"i circumflex", "\xc3\xae", '\x8c'}, {"o circumflex", "\xc3\xb4", '\x93'},
    {"o diaeresis", "\xc3\xb6", '\x94'},  {"u diaeresis", "\xc3\xbc", '\x81'},
    {"u circumflex", "\xc3\xbb", '\x96'}, {"u grave", "\xc3\xb9", '\x97'},
    {"n tilde", "\xc3\xb1", '\xa4'},      {"N tilde", "\xc3\x91", '\xa5'},
    {"A diaeresis", "\xc3\x84", '\x8e'},  {"A ring", "\xc3\x85", '\x8f'},
    {"E acute", "\xc3\x89", '\x90'},      {"AE", "\xc3\x86", '\x92'},
    {"ae", "\xc3\xa6", '\x91'},           {"a acute", "\xc3\xa1", '\xa0'},
    {"i acute", "\xc3\xad", '\xa1'},      {"o acute", "\xc3\xb3", '\xa2'},
    {"u acute", "\xc3\xba", '\xa3'},      {"y diaeresis", "\xc3\xbf", '\x98'},
    {"O diaeresis", "\xc3\x96", '\x99'},  {"U diaeresis", "\xc3\x9c", '\x9a'},
    {"C cedilla", "\xc3\x87", '\x80'},
};

}  // namespace test_letters
