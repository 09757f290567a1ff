// The update index: which release is the newest, what its path and name are, and which records do not count.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "net/index_parser.h"

namespace {

std::string Record(const std::string &version, const std::string &date, const std::string &path) {
  return "<version>" + version + "\r\n<release-date>" + date + "\r\n<path>" + path + "\r\n";
}

// The records point into the text, so every parsed text is kept for the test's life.
ParsedIndex Parse(const std::string &source) {
  static std::deque<std::string> texts;
  const std::string &text = texts.emplace_back(source);
  ParsedIndex index;
  ParseIndex({reinterpret_cast<const UINT8 *>(text.data()), text.size()}, &index);
  return index;
}

std::string Str(std::span<const CHAR8> text) {
  return std::string(text.data(), text.size());
}

TEST(IndexParser, NewestIsOneWholeRecord) {
  const auto index = Parse(Record("310", "01/02/2019", "/fw/a.zip") + Record("330", "03/04/2019", "/fw/b.zip") +
                           Record("320", "05/06/2019", "/fw/c.zip"));
  ASSERT_EQ(index.Count, 3u);
  const IndexRecord &newest = index.Records[index.Newest];
  EXPECT_EQ(newest.Version, 330u);
  EXPECT_EQ(Str(newest.Name), "b.zip");
  EXPECT_EQ(newest.Day, 3);
}

TEST(IndexParser, ATieGoesToTheLaterRecord) {
  const auto index = Parse(Record("4301", "01/01/2020", "/x/old.zip") + Record("4301", "02/01/2020", "/x/new.zip"));
  EXPECT_EQ(Str(index.Records[index.Newest].Name), "new.zip");
  const auto ascending = Parse(Record("4205", "01/01/2020", "/x/a.zip") + Record("4210", "01/01/2020", "/x/b.zip"));
  EXPECT_EQ(Str(ascending.Records[ascending.Newest].Name), "b.zip");
}

TEST(IndexParser, PathFormsAndDate) {
  auto index = Parse("<version>4204\r\n<release-date>12/06/2019\r\n<path>\t\\pub\\fw\\x.zip\r\n");
  ASSERT_EQ(index.Count, 1u);
  EXPECT_EQ(Str(index.Records[0].Folder), "\\pub\\fw");
  EXPECT_EQ(Str(index.Records[0].Name), "x.zip");
  EXPECT_EQ(index.Records[0].Day, 12);
  EXPECT_EQ(index.Records[0].Month, 6);
  EXPECT_EQ(index.Records[0].Year, 19);
  index = Parse("<version>1\n<release-date>1/1/2020\n<path> /pub/fw/x.zip\n");
  ASSERT_EQ(index.Count, 1u);
  EXPECT_EQ(Str(index.Records[0].Folder), "/pub/fw");
  // A line end without CR keeps the last character.
  EXPECT_EQ(Str(index.Records[0].Name), "x.zip");
  index = Parse(Record("1", "1/1/2020", "/top.zip"));
  EXPECT_EQ(Str(index.Records[0].Folder), "");
  EXPECT_EQ(Str(index.Records[0].Name), "top.zip");
}

TEST(IndexParser, RecordsThatDoNotCount) {
  const std::string good = Record("100", "01/01/2020", "/fw/good.zip");
  const std::string longPath = "/" + std::string(kIdxMaxPathLength, 'p');
  const std::string refused[] = {
      Record("900", "01/01/2020", "nopath"),         // no separator on the path line
      Record("900", "01/01/2020", "/fw/a b.zip"),    // blank
      Record("900", "01/01/2020", "/fw/a\x01.zip"),  // control character
      Record("900", "01/01/2020", longPath),         // longer than the page's path
      Record("900", "01/01/2020", "/fw/"),           // a folder without a file
      Record("900", "2020", "/fw/a.zip"),            // a date without two slashes
      Record("abc", "01/01/2020", "/fw/a.zip"),      // no version digits
      Record("99999999999999999999999", "01/01/2020", "/fw/a.zip"),
  };
  for (const std::string &bad : refused) {
    const auto index = Parse(good + bad);
    ASSERT_EQ(index.Count, 1u) << bad;
    EXPECT_EQ(index.Records[index.Newest].Version, 100u) << bad;
  }
  // The separator search stays on the path's own line.
  const auto index = Parse("<version>900\r\n<release-date>1/1/2020\r\n<path>nopath\r\n/later/line.zip\r\n");
  EXPECT_EQ(index.Count, 0u);
}

TEST(IndexParser, StopsAtAMissingTagOrLineEnd) {
  EXPECT_EQ(Parse("").Count, 0u);
  EXPECT_EQ(Parse("<version>5\r\n<release-date>1/1/2020\r\n").Count, 0u);
  EXPECT_EQ(Parse(Record("1", "1/1/2020", "/a.zip") + "<version>9\r\n<release-date>1/1/2020\r\n<path>/b.zip").Count,
            1u);
  // Text after a zero byte is not part of the index.
  std::string text = Record("1", "1/1/2020", "/a.zip");
  text += '\0';
  text += Record("9", "1/1/2020", "/b.zip");
  EXPECT_EQ(Parse(text).Count, 1u);
}

TEST(IndexParser, ReadsTwentyRecordsAtMost) {
  std::string text;
  for (int i = 1; i <= 25; ++i) text += Record(std::to_string(i), "1/1/2020", "/r/" + std::to_string(i) + ".zip");
  const auto index = Parse(text);
  EXPECT_EQ(index.Count, kIdxRecordCount);
  EXPECT_EQ(index.Records[index.Newest].Version, 20u);
}

}  // namespace
