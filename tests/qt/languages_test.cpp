// The real trovix in the user's language: the environment chooses as
// gettext does, the catalogue comes from beside the program, and English
// stands wherever no catalogue answers.
#include <locale.h>
#include <clocale>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "app/languages.h"
#include "host/core/base/translate.h"
#include "tests/qt/program_runner.h"
#include "tests/qt/qt_window.h"
#include "tests/support/guards.h"
#include "tests/support/tempdir.h"

namespace trovix::testing {
namespace {

constexpr const char* kGerman = "de_DE.UTF-8";

// The tests need the German locale, which scripts/install-deps.sh --test
// generates; without it every German case would quietly read English.
bool germanLocaleInstalled() {
    const locale_t german = ::newlocale(LC_ALL_MASK, kGerman, nullptr);
    if (german)
        ::freelocale(german);
    return german != nullptr;
}

class LanguagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(germanLocaleInstalled())
            << kGerman << " is not installed; scripts/install-deps.sh --test generates it";
    }

    Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        Launch launch;
        launch.argv = {TROVIX_TEST_BINARY_DIR "/bin/trovix"};
        launch.argv.insert(launch.argv.end(), args.begin(), args.end());
        launch.env = homeEnvironment(dir / "home");
        launch.env.insert(launch.env.end(), env.begin(), env.end());
        launch.outFile = dir / "stdout";
        launch.errFile = dir / "stderr";
        return runProgram(launch);
    }

    TempDir dir;
};

enum class Speaks { English, German };

struct LanguageCase {
    std::vector<std::string> env;
    Speaks speaks;
};

std::string shown(const std::vector<std::string>& env) {
    std::string s;
    for (const std::string& e : env)
        s += e + " ";
    return s.empty() ? "(nothing)" : s;
}

// --help and an error on standard error follow LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG in gettext's order; a language without a catalogue,
// or a locale that is not installed, gives English.
TEST_F(LanguagesTest, TheEnvironmentChoosesAsGettextDoes) {
    const std::string de = std::string("=") + kGerman;
    const std::vector<LanguageCase> cases = {
        {{}, Speaks::English},
        {{"LANG" + de}, Speaks::German},
        {{"LANG=C.UTF-8"}, Speaks::English},
        {{"LANG=fr_FR.UTF-8"}, Speaks::English},  // no French catalogue
        {{"LANG=xx_YY.UTF-8"}, Speaks::English},  // no such locale
        {{"LANG=C.UTF-8", "LC_ALL" + de}, Speaks::German},
        {{"LANG" + de, "LC_ALL=C.UTF-8"}, Speaks::English},
        {{"LANG=C.UTF-8", "LC_MESSAGES" + de}, Speaks::German},
        {{"LANG" + de, "LC_MESSAGES=C.UTF-8"}, Speaks::English},
        {{"LC_ALL=C.UTF-8", "LC_MESSAGES" + de}, Speaks::English},  // LC_ALL comes first
        // LANGUAGE, a list of languages, comes before them all...
        {{"LANG=C.UTF-8", "LANGUAGE=de"}, Speaks::German},
        {{"LANG" + de, "LANGUAGE=en"}, Speaks::English},
        {{"LANG" + de, "LANGUAGE=fr"}, Speaks::English},
        {{"LANG=C.UTF-8", "LANGUAGE=fr:de"}, Speaks::German},
        {{"LANG" + de, "LANGUAGE="}, Speaks::German},
        // ...but not in the C locale, which keeps the program's own texts.
        {{"LANG=C", "LANGUAGE=de"}, Speaks::English},
        {{"LANGUAGE=de"}, Speaks::English},
    };
    for (const LanguageCase& c : cases) {
        const Outcome help = run({"--help"}, c.env);
        EXPECT_EQ(help.status, 0) << shown(c.env);
        const bool german = c.speaks == Speaks::German;
        EXPECT_EQ(
            help.out.rfind(
                german ? "Aufruf: trovix [--config DATEI]" : "Usage: trovix [--config FILE]", 0),
            0u)
            << shown(c.env) << "\n"
            << help.out;

        const Outcome bad = run({"--bogus"}, c.env);
        EXPECT_EQ(bad.status, 2) << shown(c.env);
        EXPECT_EQ(bad.err, german ? "trovix: unbekannte Option --bogus (siehe trovix --help)\n"
                                  : "trovix: unknown option --bogus (try trovix --help)\n")
            << shown(c.env);
    }
}

// A host failure on standard error: the operation and the join from the
// catalogue, the reason from the C library's own German.
TEST_F(LanguagesTest, AFailureOnStandardErrorIsGermanThroughout) {
    const std::string none = dir / "none.ini";
    const Outcome r = run({"--config", none}, {std::string("LANG=") + kGerman});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "trovix: Fehler beim Lesen der Einstellungen " + none +
                         ": Datei oder Verzeichnis nicht gefunden\n");
}

// The German help is whole: every paragraph the English has, in German,
// and the installed README's folder still its last line.
TEST_F(LanguagesTest, GermanHelpIsWholeAndEndsWithTheReadme) {
    const Outcome english = run({"--help"}, {});
    const Outcome german = run({"--help"}, {std::string("LANG=") + kGerman});
    ASSERT_EQ(german.status, 0);
    auto paragraphs = [](const std::string& text) {
        std::vector<std::string> out;
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find("\n\n", start);
            if (end == std::string::npos)
                end = text.size();
            out.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return out;
    };
    const auto en = paragraphs(english.out), de = paragraphs(german.out);
    ASSERT_EQ(de.size(), en.size()) << german.out;
    for (std::size_t i = 0; i < en.size(); ++i)
        EXPECT_NE(de[i], en[i]) << "paragraph " << i << " is not translated";
    const std::string last = german.out.substr(german.out.rfind('\n', german.out.size() - 2) + 1);
    EXPECT_NE(last.find("share/doc/trovix."), std::string::npos) << last;
    // Lines fit a terminal of 80 columns, counted in characters.
    for (const std::string& line : splitTerminated(german.out, '\n')) {
        std::size_t columns = 0;
        for (unsigned char c : line)
            columns += (c & 0xC0) != 0x80;
        EXPECT_LE(columns, 80u) << line;
    }
}

// The toolkit's own texts (here a field's context menu) follow the
// catalogue in use: German with it, English without.
TEST_F(LanguagesTest, TheToolkitSpeaksTheCataloguesLanguage) {
    ensureApplication();
    EnvironmentGuard environment{"LANGUAGE", "LC_ALL"};
    ::unsetenv("LANGUAGE");
    auto undo = [] { return QCoreApplication::translate("QLineEdit", "&Undo").toStdString(); };
    ASSERT_EQ(undo(), "&Undo");

    ::setenv("LC_ALL", "C.UTF-8", 1);
    useCatalogues(TROVIX_TEST_BINARY_DIR "/share/locale");
    EXPECT_EQ(catalogueLanguage(), "");
    app::useToolkitTranslations(*QCoreApplication::instance());
    EXPECT_EQ(undo(), "&Undo");

    ::setenv("LC_ALL", kGerman, 1);
    useCatalogues(TROVIX_TEST_BINARY_DIR "/share/locale");
    EXPECT_EQ(catalogueLanguage(), "de");
    app::useToolkitTranslations(*QCoreApplication::instance());
    EXPECT_EQ(undo(), "&Rückgängig") << "are Qt's translations (qt6-translations-l10n) installed?";

    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace trovix::testing
