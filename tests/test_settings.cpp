/*
 * Checks how settings are read from JSON and which addresses count as web links. Three plain tests
 * compare the built-in defaults, a file naming some keys and a file naming each key, field by
 * field. Two more feed in bad input, one from fixture files and one from files written on the
 * spot, and look at the SettingsError text, which starts with the path and then the key, if one is
 * to blame. A last table calls isWebUrl directly. The fixture files must be in place before the
 * run; the tests share no changing state.
 */
#include "platform/services/settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "temp_dir.hpp"

namespace loaf {
namespace {

// Ends in a slash, so a bare file name can be appended to it directly.
const std::string kFixtures = std::string(LOAF_FIXTURES) + "/settings/";

TEST(Settings, Defaults) {
  const Settings s = Settings::defaults();
  EXPECT_EQ(s.storeUrl, "https://play.google.com/store/apps/details?id=org.fieldtoloaf.game");
  EXPECT_EQ(s.privacyUrl, "https://fieldtoloaf.org/privacy");
  EXPECT_EQ(s.packageId, "org.fieldtoloaf.game");
  EXPECT_EQ(s.storeAppDetailsUrl, "https://play.google.com/store/apps/details?id=");
  EXPECT_EQ(s.bannerUnitId, "house-banner");
  EXPECT_EQ(s.interstitialUnitId, "house-interstitial");
  EXPECT_EQ(s.adNetwork, "house");
  EXPECT_EQ(s.volume, 1.0f);
  EXPECT_FALSE(s.mute);
  EXPECT_TRUE(s.parentalGate);
  // The rating panel's page is the store's own page for the game.
  EXPECT_EQ(s.appDetailsPage(), s.storeUrl);
}

TEST(Settings, APartialFileKeepsTheDefaultsForTheRest) {
  const Settings s = Settings::load(kFixtures + "partial.json");
  const Settings d = Settings::defaults();
  EXPECT_EQ(s.adNetwork, "none");
  EXPECT_FLOAT_EQ(s.volume, 0.25f);
  EXPECT_TRUE(s.mute);
  EXPECT_EQ(s.storeUrl, d.storeUrl);
  EXPECT_EQ(s.privacyUrl, d.privacyUrl);
  EXPECT_EQ(s.packageId, d.packageId);
  EXPECT_EQ(s.storeAppDetailsUrl, d.storeAppDetailsUrl);
  EXPECT_EQ(s.bannerUnitId, d.bannerUnitId);
  EXPECT_EQ(s.interstitialUnitId, d.interstitialUnitId);
}

// Each value in the file differs from its default, so a key the loader skipped would show up here
// as the default.
TEST(Settings, EveryKeyIsRead) {
  const Settings s = Settings::load(kFixtures + "every_key.json");
  EXPECT_EQ(s.storeUrl, "https://store.example/loaf");
  EXPECT_EQ(s.privacyUrl, "http://example.org/privacy");
  EXPECT_EQ(s.packageId, "org.example.loaf_2");
  EXPECT_EQ(s.storeAppDetailsUrl, "HTTPS://store.example/details?id=");
  EXPECT_EQ(s.bannerUnitId, "banner-7");
  EXPECT_EQ(s.interstitialUnitId, "interstitial-7");
  EXPECT_EQ(s.adNetwork, "none");
  EXPECT_EQ(s.volume, 0.0f);
  EXPECT_TRUE(s.mute);
  EXPECT_FALSE(s.parentalGate);
  // The page is the details address with the package id appended; the upper-case scheme comes
  // through as written.
  EXPECT_EQ(s.appDetailsPage(), "HTTPS://store.example/details?id=org.example.loaf_2");
}

struct BadFile {
  const char* file;
  const char* key;      // "" for problems with the file as a whole
  const char* problem;  // part of the message
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BadFile.
// A failing case is then reported by its file name.
void PrintTo(const BadFile& b, std::ostream* os) {
  *os << b.file;
}

class BadSettings : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadSettings, ThrowNamingTheFileTheKeyAndTheProblem) {
  const BadFile& b = GetParam();
  const std::string path = kFixtures + b.file;
  try {
    // An exception of another type would get past the catch below, and GoogleTest would report it
    // as a failure.
    Settings::load(path);
    FAIL() << "no error for " << b.file;
  } catch (const SettingsError& e) {
    const std::string message = e.what();
    // An empty key has the terminating zero as its first character, which picks the form without a
    // key: "<path>: " instead of "<path>: volume: ".
    const std::string head = *b.key ? path + ": " + b.key + ": " : path + ": ";
    // Searching backwards from position 0 can match at the very start and nowhere else, so this
    // means "begins with".
    EXPECT_EQ(message.rfind(head, 0), 0u) << message;
    EXPECT_NE(message.find(b.problem), std::string::npos) << message;
  }
}

// The "volum" case shows that a misspelt key is an error and not skipped. Volume is tried on both
// sides of its range, and the three address keys each get a scheme that is not a web one.
INSTANTIATE_TEST_SUITE_P(
    Files, BadSettings,
    ::testing::Values(BadFile{"missing.json", "", "cannot be read"},
                      BadFile{"", "", "folder"},  // the fixtures folder itself
                      BadFile{"not_json.json", "", "not valid JSON at byte 33"},
                      BadFile{"not_object.json", "", "JSON object"},
                      BadFile{"unknown_key.json", "volum", "unknown"},
                      BadFile{"volume_string.json", "volume", "must be a number"},
                      BadFile{"volume_high.json", "volume", "between 0 and 1"},
                      BadFile{"volume_negative.json", "volume", "between 0 and 1"},
                      BadFile{"mute_number.json", "mute", "true or false"},
                      BadFile{"banner_null.json", "bannerUnitId", "must be a string"},
                      BadFile{"network_unknown.json", "adNetwork", "\"none\" or \"house\""},
                      BadFile{"store_url_javascript.json", "storeUrl", "http:// or https://"},
                      BadFile{"store_url_number.json", "storeUrl", "must be a string"},
                      BadFile{"privacy_url_file.json", "privacyUrl", "http:// or https://"},
                      BadFile{"details_url_ftp.json", "storeAppDetailsUrl", "http:// or https://"},
                      BadFile{"package_id_space.json", "packageId", "letters, digits"},
                      BadFile{"package_id_dash.json", "packageId", "letters, digits"},
                      BadFile{"package_id_empty.json", "packageId", "empty"}));

// A settings file is read up to a limit, and what its message quotes of it is short, its control
// characters escaped: no file can fill the screen or send the terminal commands.
TEST(Settings, HugeFilesAndHostileTextGiveShortPlainMessages) {
  const testing::TempDir dir("loaf_settings");
  struct Case {
    std::string text;
    std::string says;
  };
  const Case cases[] = {
      {R"({"bannerUnitId": ")" + std::string(2 << 20, 'x') + "\"}", ": is larger than 1 MB"},
      {"{\"" + std::string(50000, 'k') + "\": 1}", ": " + std::string(60, 'k') + "\u2026: unknown setting"},
      {R"({"storeUrl": "javascript:\u001b[2J\u001b]0;x\u0007"})",
       R"(: storeUrl: must be an http:// or https:// address, not "javascript:\x1b[2J\x1b]0;x\x07")"},
      {R"({"adNetwork": ")" + std::string(10000, 'n') + "\"}",
       R"(: adNetwork: must be "none" or "house", not ")" + std::string(60, 'n') + "\u2026\""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = (dir / ("s" + std::to_string(++n) + ".json")).string();
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before load opens it.
    std::ofstream(file) << c.text;
    try {
      Settings::load(file);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "accepted " << c.says;
    } catch (const SettingsError& e) {
      // Compares the whole message, so extra text before or after the quoted part fails as well.
      EXPECT_EQ(std::string(e.what()), file + c.says);
    }
  }
}

struct UrlCase {
  const char* url;
  bool web;
};
// The quotes make a leading space or an empty address visible in the test report.
void PrintTo(const UrlCase& c, std::ostream* os) {
  *os << '"' << c.url << '"';
}

class WebUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(WebUrl, OnlyHttpAndHttpsWithAHost) {
  EXPECT_EQ(isWebUrl(GetParam().url), GetParam().web);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebUrl,
    ::testing::Values(UrlCase{"https://fieldtoloaf.org/privacy", true}, UrlCase{"http://example.org", true},
                      UrlCase{"HTTPS://EXAMPLE.ORG/", true}, UrlCase{"hTtP://example.org:8080/a?b=c#d", true},
                      UrlCase{"https://[::1]:8080/", true}, UrlCase{"javascript:alert(1)", false},
                      UrlCase{"javascript://example.org/%0Aalert(1)", false},
                      UrlCase{"file:///etc/passwd", false}, UrlCase{"mailto:someone@example.org", false},
                      UrlCase{"ftp://example.org/", false}, UrlCase{"https://", false},
                      UrlCase{"https:///path", false}, UrlCase{"https://?q", false},
                      UrlCase{"https://user@/", false}, UrlCase{"https://:443/", false},
                      UrlCase{"https:example.org", false}, UrlCase{" https://example.org", false},
                      UrlCase{"https://example.org/a b", false}, UrlCase{"https://example.org/\n", false},
                      UrlCase{"https://example.org/\t", false}, UrlCase{"https://example.org/\x7f", false},
                      UrlCase{"https://example.org/\xc2\xa0", false},      // no-break space
                      UrlCase{"https://example.org/\xe2\x80\xa8", false},  // line separator
                      UrlCase{"https://exämple.org/", true}, UrlCase{"", false}));

}  // namespace
}  // namespace loaf
