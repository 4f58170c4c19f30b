/*
 * Fills a MemFiles with a small tree through its public members, then checks listing, renaming and
 * folder making against the error numbers the Files interface promises. The steps share that one
 * tree and depend on their order: the last rename moves a.pkt to a.pkt.bad, and the checks after
 * the loop use the new name.
 */
#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace platform::fake {
namespace {

// The in-memory folders answer as the real ones do: what the tests of the
// mail folders rely on.
TEST(MemFiles, FoldersListRenameAndMakeAsOnDisk) {
  MemFiles files;
  files.Put("/in/a.pkt", "aaa");
  files.Put("/in/sub/deep.pkt", "d");
  files.links.insert("/in/l.pkt");
  // Only an empty folder is entered by itself; /in and /in/sub exist through the paths put below
  // them.
  files.folders.insert("/empty");
  files.modifiedNs["/in/a.pkt"] = 7;
  using Kind = FolderEntry::Kind;
  auto listed = files.ListFolder("/in/");
  ASSERT_TRUE(listed.ok());
  // The comparison is ordered, so the fake must list by name although the interface promises no
  // order. deep.pkt shows only as its folder sub; a.pkt has size 3 from "aaa".
  EXPECT_EQ(*listed, (std::vector<FolderEntry>{{"a.pkt", Kind::kRegular, 3, 7},
                                               {"l.pkt", Kind::kLink, 0, 0},
                                               {"sub", Kind::kFolder, 0, 0}}));
  ASSERT_TRUE(files.ListFolder("/empty").ok());
  EXPECT_TRUE(files.ListFolder("/empty")->empty());
  auto errorOf = [](const Status& s) { return s.ok() ? 0 : ToInt(s.ending().error); };
  EXPECT_EQ(errorOf(files.ListFolder("/none").status()), 3);
  EXPECT_EQ(errorOf(files.ListFolder("/in/a.pkt").status()), 5);
  EXPECT_EQ(errorOf(files.ListFolder("/in/l.pkt").status()), 5);

  struct Case {
    const char* from;
    const char* to;
    int error;
  };
  // The one rename that succeeds stands last, because the first three cases need a.pkt still in
  // its place.
  const Case cases[] = {
      {"/in/a.pkt", "/in/sub/deep.pkt", 5},  // a file there
      {"/in/a.pkt", "/in/l.pkt", 5},         // a link there
      {"/in/a.pkt", "/empty", 5},            // a folder there
      {"/in/l.pkt", "/in/l.bad", 5},         // a link is not moved
      {"/in/none.pkt", "/in/none.bad", 2},  {"/in/a.pkt", "/in/a.pkt.bad", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    EXPECT_EQ(errorOf(files.Rename(c.from, c.to)), c.error);
  }
  EXPECT_EQ(files.Contents("/in/a.pkt.bad"), "aaa");
  // The time set under the old name must move with the file.
  EXPECT_EQ(files.modifiedNs["/in/a.pkt.bad"], 7);
  EXPECT_EQ(files.Contents("/in/sub/deep.pkt"), "d");

  // The trailing slash is not part of the name recorded.
  EXPECT_EQ(errorOf(files.MakeFolder("/out.002/")), 0);
  EXPECT_EQ(files.folders.count("/out.002"), 1u);
  EXPECT_EQ(errorOf(files.MakeFolder("/in/a.pkt.bad")), 5);
  EXPECT_EQ(errorOf(files.MakeFolder("/in/l.pkt")), 5);
}

}  // namespace
}  // namespace platform::fake
