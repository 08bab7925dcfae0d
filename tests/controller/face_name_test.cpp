#include "face_name.h"

#include <gtest/gtest.h>

#include <string>

namespace zentaline::controller {
namespace {

// The older programs' code page is CP932 here and under the test's Japanese Wine prefix.
TEST(face_name, the_files_code_page_only_for_a_file_in_it_and_a_name_it_can_spell) {
  struct Case {
    const char* name;
    std::string file;
    const char* face;
    std::string bytes;
  };
  const std::string sjisFile = "; \x93\xfa\x96\x7b\x8c\xea\n[WINDOW0]\n";
  const Case cases[] = {
      {"Shift_JIS file", sjisFile, "ＭＳ Ｐゴシック",
       "\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e"},
      // Hangul has no Shift_JIS form: the name stays UTF-8 rather than lose a character.
      {"name beyond Shift_JIS", sjisFile, "나눔고딕", "나눔고딕"},
      {"UTF-8 file with a BOM", "\xEF\xBB\xBF[WINDOW0]\nfontname=ＭＳ 明朝\n", "ＭＳ ゴシック", "ＭＳ ゴシック"},
      {"ASCII file", "[WINDOW0]\n", "ＭＳ 明朝", "ＭＳ 明朝"},
      {"new file", "", "ＭＳ 明朝", "ＭＳ 明朝"},
      // A lead byte at the end is neither encoding: nothing to keep, so UTF-8.
      {"broken file", "[WINDOW0]\nfontname=\x82", "ＭＳ 明朝", "ＭＳ 明朝"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FaceNameBytes(c.face, c.file), c.bytes);
  }
}

}  // namespace
}  // namespace zentaline::controller
