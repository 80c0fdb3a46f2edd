#include "bench/test_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/shown_path.h"
#include "tests/support/temp_folder.h"

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace durchsatz {
namespace {

std::string Quoted(const std::string& path) { return "„" + path + "“"; }

#ifndef _WIN32
// Binds a Unix socket at the path, as a server does; the socket stays after the close.
bool MakeSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  path.copy(address.sun_path, path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return bound;
}
#endif

class TestPath : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(folder_.Path() / "Ordner");
    std::ofstream(folder_ / "daten.txt") << "bleibt";
  }

  testing::TempFolder folder_;
};

// The refusals that every front end shows, on the paths of a real file system.
TEST_F(TestPath, RefusesWhatCanNeverBeTestedWithItsReason) {
  struct Case {
    std::string path;
    std::string refusal;  // empty: usable
  };
  const std::string device = " ist ein Gerät, keine Datei; der Test würde es überschreiben.";
  const std::string link = " ist eine Verknüpfung; Durchsatz folgt keiner Verknüpfung.";
  const Case cases[] = {
      {folder_ / "neu.dat", ""},
      {folder_ / "daten.txt", ""},  // whether its data may go is the caller's question
      {"", "Keine Testdatei angegeben."},
      {folder_ / "Ordner", Quoted(folder_ / "Ordner") + " ist ein Ordner."},
      {folder_ / "fehlt/tiefer/test.dat",
       "Der Ordner " + Quoted(folder_ / "fehlt") + " existiert nicht."},
      {folder_ / "daten.txt/test.dat",
       Quoted(folder_ / "daten.txt") + " ist eine Datei, kein Ordner."},
#ifdef _WIN32
      {"NUL", "„NUL“" + device},
      {"con", "„con“" + device},
      {"COM1", "„COM1“" + device},
      {folder_ / "nul.txt", Quoted(folder_ / "nul.txt") + device},
      {"\\\\.\\PhysicalDrive0", "„\\\\.\\PhysicalDrive0“" + device},
      {"\\\\.\\pipe\\durchsatz", "„\\\\.\\pipe\\durchsatz“" + device},
      {folder_ / "a\tb\x1b[2J.dat",
       Quoted(folder_ / "a\\tb\\x1b[2J.dat") +
           " ist kein gültiger Dateiname: Windows erlaubt darin keine Steuerzeichen und keines "
           "der Zeichen < > \" | ? *."},
#else
      {"/dev/null", "„/dev/null“" + device},
      {"/dev/durchsatz-" + std::to_string(getpid()),
       "„/dev/durchsatz-" + std::to_string(getpid()) +
           "“ ist kein Gerät, und im Geräteordner legt Durchsatz keine Testdatei an: sie läge im "
           "Arbeitsspeicher, nicht auf einem Datenträger."},
      {"/dev", "„/dev“ ist ein Ordner."},
      {folder_ / "pipe", Quoted(folder_ / "pipe") + " ist eine benannte Pipe (FIFO), keine Datei."},
      {folder_ / "socket", Quoted(folder_ / "socket") + " ist ein Socket, keine Datei."},
      {"/proc/sys/vm/drop_caches",
       "„/proc/sys/vm/drop_caches“ liegt auf einem Dateisystem des Kernels (wie /proc oder /sys): "
       "Einstellungen, kein Datenträger."},
      {folder_ / "a\tb\x1b[2J/test.dat",
       "Der Ordner " + Quoted(folder_ / "a\\tb\\x1b[2J") + " existiert nicht."},
      {folder_ / "verweis", Quoted(folder_ / "verweis") + link},
      {folder_ / "ins-leere", Quoted(folder_ / "ins-leere") + link},
      {folder_ / "zum-geraet", "„" + folder_ / "zum-geraet" + "“" + device},
      {folder_ / "zum-ordner", Quoted(folder_ / "zum-ordner") + " ist ein Ordner."},
#endif
  };
#ifndef _WIN32
  ASSERT_EQ(mkfifo((folder_ / "pipe").c_str(), 0600), 0);
  ASSERT_TRUE(MakeSocket(folder_ / "socket"));
  // A link to what a test could use leads wherever someone pointed it; to what it cannot use,
  // it is refused as that.
  std::filesystem::create_symlink(folder_ / "daten.txt", folder_ / "verweis");
  std::filesystem::create_symlink(folder_ / "nirgends", folder_ / "ins-leere");
  std::filesystem::create_symlink("/dev/null", folder_ / "zum-geraet");
  std::filesystem::create_symlink(folder_ / "Ordner", folder_ / "zum-ordner");
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(TestPathRefusal(c.path), c.refusal);
  }
  EXPECT_EQ(std::ifstream(folder_ / "daten.txt").get(), 'b');
  EXPECT_FALSE(std::filesystem::exists(folder_ / "neu.dat"));
}

#ifndef _WIN32
// /dev/shm is a tmpfs of its own, where a test measures memory as on any tmpfs.
TEST_F(TestPath, MemoryBelowTheDeviceFolderIsUsable) {
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
  EXPECT_EQ(TestPathRefusal("/dev/shm/durchsatz-test.dat"), "");
}
#endif

// The main window's question keeps its count as it always was; the extended window hands in
// its size as it words every count.
TEST(OverwriteQuestion, KeepsTheMainWindowsWordsAndTakesAWordedSize) {
  struct Case {
    std::string asked, said;
  };
  const std::string rest = ". Der Test überschreibt sie und löscht sie danach. Fortfahren?";
  const Case cases[] = {
      {OverwriteQuestion("/m/a.dat", 5000000),
       "Die Datei „/m/a.dat“ enthält bereits Daten (5000000 Byte)" + rest},
      {OverwriteQuestion("/m/a.dat", 1),
       "Die Datei „/m/a.dat“ enthält bereits Daten (1 Byte)" + rest},
      {OverwriteQuestion("/m/a.dat", "5.000.000 Bytes"),
       "Die Datei „/m/a.dat“ enthält bereits Daten (5.000.000 Bytes)" + rest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    EXPECT_EQ(c.asked, c.said);
  }
}

TEST(ShownPath, WritesControlCharactersAndStrayBytesAsEscapes) {
  struct Case {
    std::string path;
    std::string shown;
  };
  const Case cases[] = {
      {"/tmp/test.dat", "/tmp/test.dat"},
      {"C:\\Daten\\Prüfung äöß.dat", "C:\\Daten\\Prüfung äöß.dat"},
      {" a b ", " a b "},
      {"a\nb", "a\\nb"},
      {"a\tb\rc", "a\\tb\\rc"},
      {"\x1b[31mrot", "\\x1b[31mrot"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"a\x7f", "a\\x7f"},
      {"a\xc2\x9b"
       "31m",
       "a\\u009b31m"},                  // the C1 form of ESC [
      {"a\xe2\x80\xa8z", "a\\u2028z"},  // a line separator
      {"t\xff.dat", "t\\xff.dat"},
      {"\xc3", "\\xc3"},                    // a sequence cut short
      {"\xc0\xaf", "\\xc0\\xaf"},           // an overlong slash
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},  // a surrogate
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(ShownPath(c.path), c.shown);
  }
}

}  // namespace
}  // namespace durchsatz
