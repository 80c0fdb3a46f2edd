/*
 * Starts the command-line program on real files and checks that it finds, sorts and words the
 * damage done to its data between writing and reading. The fixture preloads a library into the
 * program and steers it through environment variables, so a test can flip, copy, zero or repeat
 * data, or take up free space, at a known point. Results are compared by exit code, by the German
 * text and by the JSON report. Several tests also check that the test file is gone afterwards.
 * Those that mount a disk of their own need root.
 */
#include <fcntl.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/launcher.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmpfs.h"

namespace durchsatz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::int64_t kMiB = 1048576;

using testing::Contents;
using testing::Outcome;
using testing::Quoted;

// A default-constructed directory_iterator is the end iterator, so a folder whose first position
// equals it has no entries. A folder that can't be opened throws instead of counting as empty.
bool IsEmpty(const fs::path& folder) {
  return fs::directory_iterator(folder) == fs::directory_iterator();
}

// The program as a user starts it (tests/support/launcher.h), with what the medium does
// between the phases (tests/support/between_phases.cpp) asked for in `environment`.
class Verify : public ::testing::Test {
 protected:
  // Takes the environment by value, so the two variables added here never reach the caller's map,
  // which tests reuse from one run to the next.
  Outcome Run(const std::vector<std::string>& arguments,
              std::map<std::string, std::string> environment = {}) {
    environment["LD_PRELOAD"] = DURCHSATZ_BETWEEN_PHASES;
    // Under AddressSanitizer its runtime must come first; ours comes before it, harmlessly, as
    // the library only wraps calls the sanitizer leaves alone.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // Options already set are kept in front, joined by a colon: "detect_leaks=0" becomes
    // "detect_leaks=0:verify_asan_link_order=0". The appended option turns off the sanitizer's
    // check at startup that its runtime was loaded first, which the preloaded library would
    // otherwise trip.
    environment["ASAN_OPTIONS"] =
        (sanitizer != nullptr && *sanitizer != 0 ? std::string(sanitizer) + ":" : "") +
        "verify_asan_link_order=0";
    return launcher_.Run({.arguments = arguments, .environment = environment});
  }

  // Puts --json before the given words and parses the whole standard output, so one stray line of
  // text there makes the parser throw and the test fail. A wrong exit code is only noted, and the
  // report is still parsed and returned.
  json RunJson(const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment, int exitCode) {
    std::vector<std::string> words = {"--json"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const Outcome outcome = Run(words, environment);
    EXPECT_EQ(outcome.exitCode, exitCode) << outcome.err;
    return json::parse(outcome.out);
  }

  // Members are initialised in the order of their declaration: path_ and launcher_ read the two
  // folders and must stay below them.
  testing::TempFolder folder_;
  testing::TempFolder media_;  // where the test files go, so nothing else lies beside them
  const std::string path_ = media_ / "test.dat";
  const testing::Launcher launcher_{DURCHSATZ_CLI, folder_.Path()};
};

// Each case damages an 8 MiB file in one way and expects the loss in exactly one of the three
// counters, in bytes of whole sectors of 512.
TEST_F(Verify, SortsTheSectorsThatTheMediumDamagedBetweenThePhases) {
  struct Case {
    const char* damage;  // what the medium does, as between_phases.cpp reads it
    std::int64_t changed, overwritten, lost;
    json firstBad;
  };
  // The offsets show the rounding to sectors. 3146728 is 3 MiB + 1000, which lies in the sector
  // starting at 3 MiB + 512, and one wrong bit makes all 512 bytes count as changed. 5243392 is 5
  // MiB + 512, already the start of a sector. 6291456 is 6 MiB, so the 2 MiB up to the end of the
  // file are lost.
  const Case cases[] = {
      {"", 0, 0, 0, nullptr},
      {"flip:3146728", 512, 0, 0, 3 * kMiB + 512},    // one bit
      {"copy:0:5243392", 0, 512, 0, 5 * kMiB + 512},  // another sector's data
      {"zero:6291456", 0, 0, 2 * kMiB, 6 * kMiB},     // zeros from 6 MiB on
      {"repeat", 0, 4 * kMiB, 0, 4 * kMiB},           // a counterfeit of half
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    std::map<std::string, std::string> environment{{"DURCHSATZ_TEST_FILE", path_}};
    // The undamaged case leaves the variable unset rather than setting it to an empty text.
    if (*c.damage != '\0') environment["DURCHSATZ_TEST_DAMAGE"] = c.damage;
    const bool sound = *c.damage == '\0';
    const json report = RunJson({"--verify", path_, "8"}, environment, sound ? 0 : 3);
    const json& verify = report["verify"];
    EXPECT_EQ(verify["changed_bytes"], c.changed);
    EXPECT_EQ(verify["overwritten_bytes"], c.overwritten);
    EXPECT_EQ(verify["lost_bytes"], c.lost);
    // The four counters must add up to the file: with one flipped bit, 8388608 - 512 = 8388096
    // bytes are intact.
    EXPECT_EQ(verify["intact_bytes"], 8 * kMiB - c.changed - c.overwritten - c.lost);
    EXPECT_EQ(verify["first_bad_offset"], c.firstBad);
    EXPECT_EQ(verify["sound"], sound);
    EXPECT_EQ(verify["cache"], "dropped");
    // With a single run, the verdict at the top of the report and the run's own must be the same.
    EXPECT_EQ(report["runs"][0]["verify"], verify);
    EXPECT_EQ(report["data"], "random");
    EXPECT_TRUE(IsEmpty(media_.Path()));
  }
}

// Only the end of the output is compared, because the measured rates before it differ from run to
// run.
TEST_F(Verify, SaysWhatTheDamageMeans) {
  std::map<std::string, std::string> environment{{"DURCHSATZ_TEST_FILE", path_}};
  Outcome outcome = Run({"--verify", path_, "8"}, environment);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(outcome.out.ends_with(
      "MByte/s\nPrüfung: Alle 8 MByte kamen unversehrt zurück (vom Datenträger gelesen, der "
      "Seitencache war vorher geleert).\n"))
      << outcome.out;

  // The map still names the test file from the run before; only the damage is added. Half of 8 MiB
  // is 4194304 bytes, or 8192 sectors, which the German text writes as 8.192.
  environment["DURCHSATZ_TEST_DAMAGE"] = "repeat";
  outcome = Run({"--verify", path_, "8"}, environment);
  EXPECT_EQ(outcome.exitCode, 3) << outcome.err;
  EXPECT_TRUE(outcome.out.ends_with(
      "MByte/s\n"
      "Prüfung: Nicht alle Daten kamen unversehrt zurück (vom Datenträger gelesen, der "
      "Seitencache war vorher geleert).\n"
      "  unversehrt:    4,000 MByte\n"
      "  verändert:     0,000 MByte\n"
      "  überschrieben: 4,000 MByte (8.192 Sektoren), ab 4,000 MByte\n"
      "  verloren:      0,000 MByte\n"
      "Der erste beschädigte Sektor liegt bei 4,000 MByte.\n"
      "Der Datenträger fasst weniger, als er meldet: Ab 4,000 MByte landeten Daten auf Stellen, "
      "die schon andere Daten dieses Tests hielten, wie bei gefälschten Speichern.\n"))
      << outcome.out;

  // Byte 100000 lies in sector 195, which starts at 99840, or 0,095 MByte. The damaged 512 bytes
  // round to 0,000 MByte, so only the count of sectors shows that something is wrong.
  environment["DURCHSATZ_TEST_DAMAGE"] = "flip:100000";
  outcome = Run({"--verify", path_, "8"}, environment);
  EXPECT_EQ(outcome.exitCode, 3);
  EXPECT_NE(outcome.out.find("  verändert:     0,000 MByte (1 Sektor), ab 0,095 MByte\n"),
            std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("kamen einzelne Bits verfälscht zurück"), std::string::npos);
}

// A damaged medium says more than a slow one: its exit code stands, the shortfall is still told.
TEST_F(Verify, ADamagedMediumKeepsItsExitCodeBesideAShortfall) {
  const std::map<std::string, std::string> environment{{"DURCHSATZ_TEST_FILE", path_},
                                                       {"DURCHSATZ_TEST_DAMAGE", "repeat"}};
  // No medium reads at the demanded rate, so the shortfall is certain and meets the damage in the
  // same run.
  const json report = RunJson({"--verify", "--min-read", "100000000", path_, "8"}, environment, 3);
  EXPECT_EQ(report["verify"]["sound"], false);
  EXPECT_EQ(report["thresholds"][0]["met"], false);
  const Outcome outcome = Run({"--verify", "--min-read", "100000000", path_, "8"}, environment);
  EXPECT_EQ(outcome.exitCode, 3);
  EXPECT_NE(outcome.err.find("Lesen: "), std::string::npos) << outcome.err;
}

TEST_F(Verify, RandomDataAloneIsNotChecked) {
  const json report = RunJson({"--data=random", path_, "4"}, {}, 0);
  EXPECT_EQ(report["data"], "random");
  // The key must be present and null: operator[] on a const json may not be asked for a key that
  // is missing.
  EXPECT_EQ(report["verify"], nullptr);
  const Outcome outcome = Run({"--data", "random", path_, "4"});
  EXPECT_EQ(outcome.out.find("Prüfung"), std::string::npos) << outcome.out;
}

TEST_F(Verify, BadCallsAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    std::string error;
  };
  const std::string missing = media_ / "fehlt/test.dat";
  const Case cases[] = {
      {{"--data", "zufall", path_},
       2,
       "Die Option „--data“ erwartet „zero“ oder „random“, nicht „zufall“."},
      {{path_, "--data"}, 2, "Die Option „--data“ erwartet „zero“ oder „random“."},
      {{"--verify", "--data=zero", path_},
       2,
       "„--verify“ prüft Zufallsdaten und verträgt sich nicht mit „--data zero“."},
      {{path_, "viel"},
       2,
       "Ungültige Größe „viel“: Erlaubt sind ganze Zahlen von 1 bis 2147483647 und „frei“."},
      // Before the free space is asked for, which a missing folder has none of.
      {{missing, "frei"}, 2, "Der Ordner „" + media_ / "fehlt" + "“ existiert nicht."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const Outcome outcome = Run(c.words);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    // The message must open the error output and end its line there; what follows it is left open.
    EXPECT_TRUE(outcome.err.starts_with("durchsatz-cli: " + c.error + "\n")) << outcome.err;
    EXPECT_TRUE(IsEmpty(media_.Path()));
  }
}

// tmpfs keeps its data in the page cache and ignores the drop: the check reads memory, and
// the output must not claim it read the medium.
TEST_F(Verify, SaysWhenTheCacheCouldNotBeEmptied) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  testing::Tmpfs disk("16m");
  ASSERT_TRUE(disk.Mounted()) << disk.Error();
  const std::string path = disk / "test.dat";
  const Outcome outcome = Run({"--verify", path, "4"}, {{"DURCHSATZ_TEST_FILE", path}});
  EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_TRUE(outcome.out.ends_with(
      "Prüfung: Alle 4 MByte kamen unversehrt zurück (der Seitencache ließ sich nicht leeren: "
      "100 % der Datei kamen aus dem Speicher).\n"))
      << outcome.out;
  const json report = RunJson({"--verify", path, "4"}, {{"DURCHSATZ_TEST_FILE", path}}, 0);
  EXPECT_EQ(report["verify"]["cache"], "kept");
  EXPECT_TRUE(IsEmpty(disk.Path()));
}

TEST_F(Verify, FreeTakesTheFreeSpaceLessItsReserve) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  testing::Tmpfs disk("8m");
  ASSERT_TRUE(disk.Mounted()) << disk.Error();
  const std::string path = disk / "test.dat";
  // 8 MiB less the reserve of 1 % leave 7 whole blocks.
  const json report = RunJson({"--verify", path, "frei"}, {{"DURCHSATZ_TEST_FILE", path}}, 0);
  EXPECT_EQ(report["size_mib"], 7);
  EXPECT_EQ(report["size_from_free_space"], true);
  EXPECT_EQ(report["verify"]["intact_bytes"], 7 * kMiB);
  EXPECT_TRUE(IsEmpty(disk.Path()));

  // On a medium of 100 MiB that holds 96.5 the reserve is still 1 % of its size: the 3.5 MiB
  // left leave 2 whole blocks (1 % of what is left would leave 3).
  testing::Tmpfs used("100m");
  ASSERT_TRUE(used.Mounted()) << used.Error();
  // Reserving the blocks with posix_fallocate uses up the space without writing 96.5 MiB. It
  // returns its error number instead of setting errno, hence the comparison with 0.
  const int kept = open((used / "andere.dat").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(posix_fallocate(kept, 0, 96 * kMiB + kMiB / 2), 0);
  close(kept);
  struct statvfs space {};
  ASSERT_EQ(statvfs(used.Path().c_str(), &space), 0);
  // Makes sure of the premise before the run: 3.5 MiB free, less 1 MiB of reserve, leave 2.5, so 2
  // whole blocks.
  ASSERT_EQ(static_cast<std::int64_t>(space.f_bavail * space.f_frsize), 3 * kMiB + kMiB / 2);
  EXPECT_EQ(RunJson({used / "test.dat", "frei"}, {}, 0)["size_mib"], 2);
  EXPECT_EQ(fs::file_size(used / "andere.dat"), 96u * kMiB + kMiB / 2);
  EXPECT_FALSE(fs::exists(used / "test.dat"));

  // Another program takes 3 MiB right after the free space was asked for.
  const std::string other = disk / "andere.dat";
  // The disk is empty again, so 7 blocks are planned; with 3 of its 8 MiB taken, the writing runs
  // out of space part of the way.
  const Outcome outcome = Run({path, "frei"}, {{"DURCHSATZ_TEST_FILL", other + ":3145728"}});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_EQ(outcome.err, "durchsatz-cli: " + path +
                             ": E/A-Fehler 112. (No space left on device)\ndurchsatz-cli: " + path +
                             ": Die angelegte Testdatei wurde wieder gelöscht.\n");
  EXPECT_EQ(Contents(other).size(), 3u * kMiB);
  // The filler has to go first, so that an empty disk proves the program deleted its own file.
  fs::remove(other);
  EXPECT_TRUE(IsEmpty(disk.Path()));

  testing::Tmpfs tiny("1m");
  ASSERT_TRUE(tiny.Mounted()) << tiny.Error();
  // 1 % of 1048576 is 10485 rounded down; the remaining 1038091 bytes are less than one block, so
  // the run is refused.
  const Outcome full = Run({tiny / "test.dat", "frei"});
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_EQ(full.err, "durchsatz-cli: " + tiny / "test.dat" +
                          ": Zu wenig Speicherplatz. (frei sind 1.048.576 Bytes, davon bleiben "
                          "10.485 Bytes als Reserve; ein Block braucht 1.048.576 Bytes)\n");
  EXPECT_TRUE(IsEmpty(tiny.Path()));
}

// A loop device with btrfs that compresses everything it can, as root.
class CompressingDisk {
 public:
  explicit CompressingDisk(const fs::path& folder)
      : image_(folder / "btrfs.img"), mount_(folder / "mnt") {
    fs::create_directory(mount_);
    // The commands are chained with &&, so a missing tool or a failed step ends the setup and
    // mounted_ stays false. truncate creates a sparse image that takes up hardly any real space at
    // first.
    const std::string setup = "truncate -s 512M " + image_.string() + " && mkfs.btrfs -q " +
                              image_.string() + " && mount -o loop,compress-force=zstd " +
                              image_.string() + " " + mount_.string();
    mounted_ = std::system(setup.c_str()) == 0;
  }
  // Has to run before the folder holding the image and the mount point is removed. A local object
  // in a test does, as the fixture's folder outlives it.
  ~CompressingDisk() {
    if (mounted_) std::system(("umount " + mount_.string()).c_str());
  }
  bool Mounted() const { return mounted_; }
  std::string operator/(const std::string& name) const { return mount_ / name; }
  // The sync comes first because btrfs assigns space only when data is flushed; without it, recent
  // writes would be missing from the count.
  std::int64_t UsedBytes() const {
    std::system(("sync -f " + mount_.string()).c_str());
    struct statvfs space {};
    statvfs(mount_.c_str(), &space);
    return static_cast<std::int64_t>(space.f_blocks - space.f_bfree) * space.f_frsize;
  }

 private:
  fs::path image_, mount_;
  bool mounted_ = false;
};

TEST_F(Verify, RandomDataTakesItsFullSpaceOnACompressingFileSystem) {
  ASSERT_EQ(testing::WhyNotRoot(), "");
  CompressingDisk disk(folder_.Path());
  ASSERT_TRUE(disk.Mounted()) << "needs mkfs.btrfs (btrfs-progs) and loop devices";
  const std::string path = disk / "test.dat";
  const std::string used = folder_ / "used";
  const std::string copy = folder_ / "copy";
  struct Case {
    const char* data;
    double leastShare, mostShare;  // of the file's 64 MiB that it takes on the disk
  };
  const Case cases[] = {{"random", 0.99, 1.1}, {"zero", 0, 0.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    // Measured afresh for each case, so that what the file system itself occupies, or an earlier
    // case left, is not counted as the file's.
    const std::int64_t before = disk.UsedBytes();
    // --sync flushes the file at the end of the write phase, when the library notes the space.
    const Outcome outcome = Run({"--sync", "--data", c.data, path, "64"},
                                {{"DURCHSATZ_TEST_FILE", path}, {"DURCHSATZ_TEST_USED", used}});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    // The library's note is the used space in bytes. For zeros, a share of 0.05 allows at most 3.2
    // MiB for the 64 MiB file.
    const double share = static_cast<double>(std::stoll(Contents(used)) - before) / (64 * kMiB);
    EXPECT_GE(share, c.leastShare);
    EXPECT_LE(share, c.mostShare);
  }
  // What a deduplicating medium would see of a random run.
  Run({"--sync", "--data", "random", path, "64"},
      {{"DURCHSATZ_TEST_FILE", path}, {"DURCHSATZ_TEST_COPY", copy}});
  const std::string written = Contents(copy);
  ASSERT_EQ(written.size(), 64u * kMiB);
  // The views point into `written`, which must stay unchanged while the set is in use; this spares
  // a second copy of 64 MiB.
  std::set<std::string_view> chunks;
  for (std::size_t at = 0; at < written.size(); at += 4096) {
    // Inserting a chunk whose content is already there returns false, so all 16384 chunks must
    // differ from one another, not just from their neighbours.
    ASSERT_TRUE(chunks.emplace(written.data() + at, 4096).second) << "4 KiB at " << at;
  }
}

}  // namespace
}  // namespace durchsatz
