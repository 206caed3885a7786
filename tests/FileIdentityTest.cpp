/*
 * Checks the helpers that split a path, follow its symbolic links and reduce it to an identity,
 * using real files in scratch directories. One test pins the text results; the others build links
 * and compare. Two paths must share an identity exactly when they lead to the same file or to the
 * same missing name.
 */
#include "posix/FileIdentity.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "ProcessSupport.h"

namespace study {
namespace {

TEST(FileIdentityTest, PathPartsOfEveryShapeOfName) {
  EXPECT_EQ(DirectoryOf("a.csv"), ".");
  EXPECT_EQ(DirectoryOf("/a.csv"), "/");
  EXPECT_EQ(DirectoryOf("x/y/a.csv"), "x/y");
  EXPECT_EQ(LastComponent("x/y/a.csv"), "a.csv");
  EXPECT_EQ(LastComponent("a.csv"), "a.csv");
  EXPECT_EQ(LastComponent("x/"), "");
}

TEST(FileIdentityTest, FollowsLinksToTheNameAtTheEndExistingOrNot) {
  ScratchDirectory dir;
  dir.Write("real", "x");
  ASSERT_EQ(symlink("real", dir.File("one").c_str()), 0);
  ASSERT_EQ(symlink(dir.File("one").c_str(), dir.File("two").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", dir.File("dangling").c_str()), 0);
  // This link names itself, so following it has no end and the expected result is the name given.
  ASSERT_EQ(symlink("loop", dir.File("loop").c_str()), 0);
  EXPECT_EQ(FollowLinks(dir.File("real")), dir.File("real"));
  EXPECT_EQ(FollowLinks(dir.File("two")), dir.File("real"));
  EXPECT_EQ(FollowLinks(dir.File("dangling")), dir.File("nowhere"));
  EXPECT_EQ(FollowLinks(dir.File("loop")), dir.File("loop")) << "gives up, returning a name";
}

// Each spelling names `a.csv` (which exists) or `new.csv` (which does not)
// in the scratch directory.
TEST(FileIdentityTest, EverySpellingOfOneFileHasOneIdentity) {
  ScratchDirectory dir;
  dir.Write("a.csv", "x");
  dir.Write("b.csv", "x");
  // A hard link has no target to follow, so equal identities here cannot come from resolving names
  // alone.
  ASSERT_EQ(link(dir.File("a.csv").c_str(), dir.File("hard.csv").c_str()), 0);
  ASSERT_EQ(symlink("a.csv", dir.File("soft.csv").c_str()), 0);
  ASSERT_EQ(symlink("new.csv", dir.File("dangling.csv").c_str()), 0);
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
  // Entered only after mkdir, since the "../" spellings below are relative to this directory.
  const ScopedWorkingDirectory cwd(dir.File("sub"));
  const std::string existing = FileIdentity("../a.csv");
  for (const std::string& name :
       {dir.File("a.csv"), std::string("./../a.csv"), dir.File("hard.csv"), dir.File("soft.csv"),
        dir.File("sub/../a.csv")}) {
    EXPECT_EQ(FileIdentity(name), existing) << name;
  }
  // Equal contents must not make two files one.
  EXPECT_NE(FileIdentity(dir.File("b.csv")), existing);
  const std::string missing = FileIdentity("../new.csv");
  for (const std::string& name :
       {dir.File("new.csv"), dir.File("dangling.csv"), dir.File("sub/.././new.csv")}) {
    EXPECT_EQ(FileIdentity(name), missing) << name;
  }
  // Missing files are still told apart by name.
  EXPECT_NE(FileIdentity("../other.csv"), missing);
}

}  // namespace
}  // namespace study
