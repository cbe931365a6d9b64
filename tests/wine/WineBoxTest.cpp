// The real message boxes, read and dismissed by the box watcher like a user.
#include <gtest/gtest.h>

#include <string>

#include "core/Component.h"
#include "core/StatusDisplay.h"
#include "platform/platform.h"
#include "support/Scratch.h"
#include "util/FileHelpers.h"
#include "wine/WineSupport.h"

namespace pnd {
namespace {

using testing::WatchedBox;
using testing::BoxWatch;

// The scratch directory's __pndshow.sem, named as start-up names it.
struct ShowSemaphore {
    // Points the shared semaphore path at a file in this test's scratch directory and creates that
    // file, so a test can later tell from its absence that showing a box deleted it.
    explicit ShowSemaphore(const testing::ScratchDirectory& scratch) {
        joinPath(showSemaphorePath(), scratch.path().c_str(), "__pndshow.sem");
        testing::writeFile(scratch.file("__pndshow.sem"), "\r\n");
    }
    // The path outlives the test, so it is emptied here; otherwise the next test would start with
    // a path into an old scratch directory. Declare this object after its ScratchDirectory, so
    // that it is destroyed first.
    ~ShowSemaphore() { showSemaphorePath().clear(); }
};

// One call of showMessageBox. The caption and text serve both as input and as the expected result,
// since they must come back unchanged.
struct PlatformBoxCase {
    const char* caption;
    const char* text;
    platform::BoxIcon icon;
    platform::BoxModality modality;
};

// The third row would expose a text used as a format string ("%s", "%d") or bytes above 0x7F
// altered on the way. The second row is the one that expects a box that is not topmost.
const PlatformBoxCase platformBoxes[] = {
    {"Pnd box one", "Plain text.", platform::BoxIconError, platform::BoxSystemModal},
    {"Pnd box two", "Line one\n\nLine three", platform::BoxIconWarning, platform::BoxDefaultModality},
    {"Pnd box three", "100% %s %d \xE9\xFC\xE4\xE1 \xB3\xEA\xE6", platform::BoxIconWarning,
     platform::BoxSystemModal},
};

class WinePlatformBox : public ::testing::TestWithParam<PlatformBoxCase> {};

// A message box blocks its caller until it is dismissed, so the call goes through watchBox, which
// runs it on a second thread while a separate process reads the box.
TEST_P(WinePlatformBox, ShowsCaptionTextIconAndModalityWithoutOwner) {
    testing::ScratchDirectory scratch;
    const PlatformBoxCase& c = GetParam();
    // Capturing by reference is sound here because watchBox joins the thread that runs the lambda
    // before it returns.
    WatchedBox box = testing::watchBox(c.caption, scratch.file("box.txt"), [&] {
        platform::showMessageBox(c.caption, c.text, c.icon, c.modality);
    });
    EXPECT_EQ(c.caption, box.caption);
    EXPECT_EQ(c.text, box.text);
    EXPECT_TRUE(box.icon);
    // Modality is read back through the topmost flag: BoxSystemModal must give true,
    // BoxDefaultModality false.
    EXPECT_EQ(c.modality == platform::BoxSystemModal, box.topmost);
    EXPECT_FALSE(box.owned);
}

INSTANTIATE_TEST_SUITE_P(Cases, WinePlatformBox, ::testing::ValuesIn(platformBoxes),
                         [](const ::testing::TestParamInfo<PlatformBoxCase>& info) {
                             // Names the cases 0, 1 and 2, because the captions contain spaces,
                             // which test names may not.
                             return std::to_string(info.index);
                         });

// A component whose language the case chooses (detection would give the prefix's).
class SpeakingComponent : public Component {
public:
    // Runs after the base constructor, so the case's language replaces whatever was set there. The
    // name is passed on unchecked, which lets the table try unknown ones.
    explicit SpeakingComponent(const char* name) { language.set(name); }
};

// The expected text is the whole box: the message, an empty line and the hint in the component's
// language.
struct ErrorBoxCase {
    const char* language;
    const char* message;
    const char* expectedText;
};

// Some literals are split after a hex escape because such an escape swallows every hex digit that
// follows: in "\xFC" "berpr" the b would otherwise become part of the character code.
const ErrorBoxCase errorBoxes[] = {
    {"german", "Unable to start installer.",
     "Unable to start installer.\n\nBitte \xFC" "berpr\xFC" "fen Sie die Dateien errors.log und "
     "jinstall.log f\xFC" "r n\xE4" "here Angaben zu diesem Problem."},
    {"english", "Unable to open control file",
     "Unable to open control file\n\nPlease review the errors.log and jinstall.log files for "
     "more details about the error."},
    {"french", "Unable to start installer.",
     "Unable to start installer.\n\nVeuillez examiner les fichiers errors.log et jinstall.log "
     "pour plus de d\xE9" "tails sur l'erreur."},
    {"spanish", "x",
     "x\n\nRevise por favor errors.log y jinstall.log para m\xE1" "s detalles acerca del error."},
    // The Polish hint is shown in its own letters (its bytes read in 1250):
    // read back through the ANSI call of the tests' Western code page they
    // come as their nearest letters, no longer as the Western letters of
    // their bytes (\xB3, \xEA, \xE6).
    {"polish", "x",
     "x\n\nW celu uzyskania dokladnej informacji o bledach prosze przejrzec"
     " pliki errors.log i jinstall.log files."},
    {"italian", "x",
     "x\n\nPrego, controlla i file errors.log and jinstall.log per maggiori dettagli "
     "sull'error."},
    {"portuguese", "x",
     "x\n\nPor favor, verifique os arquivos errors.log e jinstall.log para maiores detalhes a "
     "respeito do erro."},
    {"dutch", "x",
     "x\n\nLees a.u.b. de errors.log- en jinstall.log-bestanden voor meer informatie over dit "
     "probleem."},
    // Japanese and anything unknown, also a name in another case, speak English.
    {"japanese", "x",
     "x\n\nPlease review the errors.log and jinstall.log files for more details about the "
     "error."},
    {"French", "x",
     "x\n\nPlease review the errors.log and jinstall.log files for more details about the "
     "error."},
    // An empty message starts with the suffix's line feeds; a "%" is no format.
    {"english", "",
     "\n\nPlease review the errors.log and jinstall.log files for more details about the "
     "error."},
    {"english", "100% %s%n",
     "100% %s%n\n\nPlease review the errors.log and jinstall.log files for more details about "
     "the error."},
};

class WineErrorBox : public ::testing::TestWithParam<ErrorBoxCase> {};

// Checks both effects of showError: the box itself and the removal of the semaphore file. The path
// must be set before the box is shown, so the semaphore is built first.
TEST_P(WineErrorBox, ShowsMessageAndLocalizedHintSystemModal) {
    testing::ScratchDirectory scratch;
    const ErrorBoxCase& c = GetParam();
    ShowSemaphore semaphore(scratch);
    SpeakingComponent component(c.language);
    // The caption stays English for each language; only the hint below the message is translated.
    WatchedBox box = testing::watchBox("Pindora Installer: Error", scratch.file("box.txt"), [&] { component.showError(c.message); });
    EXPECT_EQ(std::string(c.expectedText), box.text);
    EXPECT_EQ("Pindora Installer: Error", box.caption);
    EXPECT_TRUE(box.icon);
    EXPECT_TRUE(box.topmost);
    EXPECT_FALSE(box.owned);
    // Looked at after showError has returned, so this proves that the file is gone by then, not at
    // which moment it went.
    EXPECT_FALSE(testing::fileExistsOnDisk(scratch.file("__pndshow.sem")));
}

INSTANTIATE_TEST_SUITE_P(Cases, WineErrorBox, ::testing::ValuesIn(errorBoxes),
                         [](const ::testing::TestParamInfo<ErrorBoxCase>& info) {
                             // The index keeps the names unique where a language repeats:
                             // 1_english, 10_english and 11_english.
                             return std::to_string(info.index) + "_" + info.param.language;
                         });

// The component speaks German so that an added hint would show: the text is compared as a whole
// and must end at "100%". Unlike an error box, this one must not be topmost.
TEST(WineMessageBox, ShowsTextUnchangedWithWarningIconAndDefaultModality) {
    testing::ScratchDirectory scratch;
    ShowSemaphore semaphore(scratch);
    SpeakingComponent component("german");
    const char text[] = "Open installapp2.html in your browser.\n100%";
    WatchedBox box = testing::watchBox("Pindora Installer", scratch.file("box.txt"), [&] { component.showMessage(text); });
    EXPECT_EQ(text, box.text);
    EXPECT_EQ("Pindora Installer", box.caption);
    EXPECT_TRUE(box.icon);
    EXPECT_FALSE(box.topmost);
    EXPECT_FALSE(box.owned);
    EXPECT_FALSE(testing::fileExistsOnDisk(scratch.file("__pndshow.sem")));
}

// A second box finds no semaphore to delete and is shown all the same.
TEST(WineErrorBox, SecondBoxWithoutSemaphoreStillShows) {
    testing::ScratchDirectory scratch;
    ShowSemaphore semaphore(scratch);
    SpeakingComponent component("english");
    // The first pass deletes the semaphore file, so the second runs with the path still set but no
    // file behind it. Both passes use the same box.txt; the differing messages make a record left
    // from the first pass fail the second.
    for (const char* message : {"First failure", "Second failure"}) {
        WatchedBox box = testing::watchBox("Pindora Installer: Error", scratch.file("box.txt"), [&] { component.showError(message); });
        // Position 0 means that the text starts with the message. The hint after it is left to the
        // table above.
        EXPECT_EQ(0u, box.text.find(message)) << box.text;
        EXPECT_FALSE(testing::fileExistsOnDisk(scratch.file("__pndshow.sem")));
    }
}

}  // namespace
}  // namespace pnd
