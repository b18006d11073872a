#include <gtest/gtest.h>

#include <string>

#include "tools/DiscNames.h"

namespace {

TEST(DiscNames, UpperCaseIsUnicodesSimpleMapping) {
  const std::pair<char16_t, char16_t> Cases[] = {
      {u'a', u'A'}, {u'z', u'Z'}, {u'A', u'A'},   {u'1', u'1'},   {u'~', u'~'}, {u'é', u'É'},
      {u'ÿ', u'Ÿ'}, {u'÷', u'÷'},                // Latin-1, and its one sign among the letters
      {u'ā', u'Ā'}, {u'Ā', u'Ā'}, {u'ł', u'Ł'},  // capitals and small letters alternating
      {u'ß', u'ß'}, {u'ı', u'I'}, {u'ǅ', u'Ǆ'},   {u'ǆ', u'Ǆ'},  // no capital; dotless; titlecase
      {u'σ', u'Σ'}, {u'ς', u'Σ'}, {u'ω', u'Ω'},   {u'я', u'Я'},   {u'ѐ', u'Ѐ'}, {u'ա', u'Ա'},
      {u'ⅰ', u'Ⅰ'}, {u'ⓐ', u'Ⓐ'}, {u'ａ', u'Ａ'}, {u'ｚ', u'Ｚ'}, {u'ꙁ', u'Ꙁ'}, {u'一', u'一'},
  };
  for (const auto& [Small, Capital] : Cases)
    EXPECT_EQ(disc::UpperCase(Small), Capital) << std::hex << int(Small);
}

TEST(DiscNames, CaseKeysMatchAsWindowsMatchesNames) {
  EXPECT_EQ(disc::CaseKey("Été"), disc::CaseKey("été"));
  EXPECT_EQ(disc::CaseKey("ПРИВЕТ.txt"), disc::CaseKey("привет.TXT"));
  EXPECT_NE(disc::CaseKey("Été"), disc::CaseKey("Ete"));
  EXPECT_NE(disc::CaseKey("Straße"), disc::CaseKey("STRASSE"));
  // Composed and decomposed forms stay two names, as they are two on Windows.
  EXPECT_NE(disc::CaseKey("\xC3\xA9"), disc::CaseKey("e\xCC\x81"));
  // Names that are not UCS-2 key by their bytes: still apart from each other.
  EXPECT_NE(disc::CaseKey("\xFF"), disc::CaseKey("\xFE"));
}

TEST(DiscNames, Ucs2TakesUtf8OfTheBasicPlaneOnly) {
  EXPECT_EQ(disc::Ucs2("Navigátor €"), u"Navigátor €");
  for (const char* Bad : {"\xF0\x9F\x92\xBF", "\xFF", "a\xC3", "\xC0\xAF", "\xED\xA0\x80"})
    EXPECT_FALSE(disc::Ucs2(Bad)) << Bad;
}

TEST(DiscNames, WindowsRefusesItsCharactersDotsSpacesAndDevices) {
  for (const char* Bad : {"q\"uote",  "a<b",  "p|ipe",       "gt>x",           "a:b",  "a*b",
                          "a?b",      "a\\b", "a;b",         "tab\there",      "dot.", "space ",
                          "CON",      "con",  "nul.txt",     "Aux.tar.gz",     "PRN",  "COM1",
                          "com9.log", "LPT5", "COM\xC2\xB9", "lpt\xC2\xB3.txt"})
    EXPECT_TRUE(disc::WindowsNameFault(Bad)) << Bad;
  for (const char* Good : {"CONSOLE", "con-x.txt", "COM10", "LPT", "nul_", "xcon", ".hidden",
                           " leading space", "Tovarin-Nav.exe", "Navigátor für Geräte"})
    EXPECT_FALSE(disc::WindowsNameFault(Good)) << Good;
}

}  // namespace
