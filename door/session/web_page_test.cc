#include "door/session/web_page.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "door/session/run_door.h"
#include "platform/fake/fake_platform.h"
#include "tests/support/drop_files.h"

namespace session {
namespace {

constexpr char kPage[] = "/www/wall.html";
constexpr char kSettings[] = "page /www/wall.html\njson /www/wall.json\n";

// A remote ANSI caller (no probe under /D) in a door folder whose web
// folder is /www.
struct Door {
  Door() {
    fake.files.Put("Scrivlet.cfg", "/bbs\r\n14\r\n10\r\n");
    fake.files.Put("/bbs/DOOR.SYS",
                   testing_support::DoorSysWith({{1, "COM1:"}, {10, "Ann"}, {20, "GR"}}));
    fake.files.folders.insert("/www");
  }
  int Call(const std::string& keys) {
    fake.channels.line.input.assign(keys.begin(), keys.end());
    return RunDoor(fake.platform, {"/D"});
  }
  std::string Page() const { return fake.files.Contents(kPage).value_or("none"); }
  platform::fake::FakePlatform fake;
};

struct Seen {
  int exitCode;
  std::string sent;
  std::string local;
  std::map<std::string, std::string> wallFiles;  // the door folder's
  friend bool operator==(const Seen&, const Seen&) = default;
};

Seen CallWith(const std::optional<std::string>& settings, const std::string& keys,
              std::string* errors = nullptr, std::string* page = nullptr,
              const char* readOnly = nullptr) {
  Door door;
  if (settings) door.fake.files.Put("Webwall.cfg", *settings);
  if (readOnly) door.fake.files.readOnly.insert(readOnly);
  Seen seen{door.Call(keys), door.fake.channels.line.sent, door.fake.screen.written, {}};
  for (const auto& [name, bytes] : door.fake.files.files) {
    if (name.rfind("/www/", 0) != 0 && name != "Webwall.cfg") seen.wallFiles[name] = bytes;
  }
  if (errors) *errors = door.fake.errors.written;
  if (page) *page = door.Page();
  return seen;
}

// The caller's posting is on the page when the door's session ends; what
// the caller sees, the wall and the log are those of a door without one,
// also when the page cannot be written or Webwall.cfg is malformed, which
// the sysop is told on standard error.
TEST(DoorWebPage, APostingGoesOnThePageAndNothingElseChanges) {
  struct Case {
    const char* name;
    std::optional<std::string> settings;
    const char* readOnly;
    bool written;
    const char* said;
  } cases[] = {
      {"no Webwall.cfg", std::nullopt, nullptr, false, ""},
      {"no page named", "title Nightowl\n", nullptr, false, ""},
      {"a page", kSettings, nullptr, true, ""},
      {"a page that cannot be written", kSettings, kPage, false,
       "scrivlet: Run-time error 5: file access denied: /www/wall.html (the web page is left as "
       "it was)\n"},
      {"malformed", "page /www/wall.txt\n", nullptr, false,
       "scrivlet: Webwall.cfg line 1: the page is a file whose name ends in .html or .htm (no "
       "web page is written)\n"},
  };
  for (const char* keys : {"yhello <web>\r", "n"}) {
    const Seen alone = CallWith(std::nullopt, keys);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(keys) + ", " + c.name);
      std::string errors, page;
      const Seen seen = CallWith(c.settings, keys, &errors, &page, c.readOnly);
      EXPECT_TRUE(seen == alone);
      bool posted = keys[0] == 'y';
      EXPECT_EQ(errors, posted ? c.said : "");
      EXPECT_EQ(page != "none", posted && c.written);
      if (posted && c.written) {
        EXPECT_NE(page.find("<p class=\"message\">hello &lt;web&gt;</p>"), std::string::npos)
            << page;
      }
    }
  }
}

// "scrivlet --web" writes the files now, for a first set-up or after a
// hand edit; its exit code says how that went.
TEST(WebCommand, WritesTheFilesAndSaysHowItWent) {
  struct Case {
    const char* name;
    std::optional<std::string> settings;
    bool failOpen;
    int exitCode;
    const char* said;
    bool written;
  } cases[] = {
      {"written", kSettings, false, 0, "", true},
      {"no Webwall.cfg", std::nullopt, false, 0,
       "scrivlet: Webwall.cfg names no page or json here: nothing to write\n", false},
      {"malformed", "page /www/a.html\npage /www/b.html\n", false, 106,
       "scrivlet: Webwall.cfg line 2: a second page line (the first is line 1)\n", false},
      {"unreadable", kSettings, true, 5,
       "scrivlet: Run-time error 5: file access denied: Webwall.cfg\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Door door;
    door.fake.files.Put("Scrivlet.idx", "Ann\r\nhi there\r\n");
    if (c.settings) door.fake.files.Put("Webwall.cfg", *c.settings);
    platform::fake::FaultyFiles faulty(door.fake.files);
    if (c.failOpen) faulty.FailOpen("Webwall.cfg", platform::ErrorNumber::kAccessDenied);
    platform::fake::FakePlatform& f = door.fake;
    platform::Platform platform{f.screen, f.errors,  f.keyboard, f.noKeyboard,
                                f.clock,  f.speaker, faulty,     f.channels};
    EXPECT_EQ(RunDoor(platform, {"--web"}), c.exitCode);
    EXPECT_EQ(door.fake.errors.written, c.said);
    EXPECT_EQ(door.fake.screen.written, "") << "no tone, nothing on the screen";
    EXPECT_EQ(door.Page().find("hi there") != std::string::npos, c.written) << door.Page();
    EXPECT_EQ(door.fake.files.Contents("/www/wall.json").has_value(), c.written);
  }
}

// A write killed before its rename leaves its temporary beside the page;
// "scrivlet --web" removes such leftovers, a posting (which reads no
// folder) leaves them.
TEST(WebCommand, RemovesWhatKilledWritesLeft) {
  Door door;
  door.fake.files.Put("Webwall.cfg", kSettings);
  door.fake.files.Put("/www/.wall.html.AbC123", "<!DOCTYPE html>\n<html");
  door.fake.files.Put("/www/.wall.json.XyZ789", "");
  door.fake.files.Put("/www/.other.html.AbC123", "not ours");
  EXPECT_EQ(door.Call("yhello\r"), 0);
  EXPECT_TRUE(door.fake.files.Contents("/www/.wall.html.AbC123"));
  EXPECT_EQ(RunDoor(door.fake.platform, {"--web"}), 0);
  EXPECT_FALSE(door.fake.files.Contents("/www/.wall.html.AbC123"));
  EXPECT_FALSE(door.fake.files.Contents("/www/.wall.json.XyZ789"));
  EXPECT_EQ(door.fake.files.Contents("/www/.other.html.AbC123"), "not ours");
  EXPECT_NE(door.Page().find("hello"), std::string::npos);
}

}  // namespace
}  // namespace session
