// Parsing the program's command line.
#include "app/command_line.h"

#include "host/core/base/translate.h"

namespace trovix::app {

namespace {

// Turns the argument list into a CommandLine in two stages. One pass sorts the arguments into
// options and positionals; the checks that need the whole line run after it, because options may
// come in any order. The first problem found ends the parse and comes back as an Error that
// carries only a reason. Nothing is printed here: the help and version texts are returned as
// strings too, and the caller decides where they go.
Error bad(const std::string& reason) {
    return Error{"", "", reason};
}

}  // namespace

Result<CommandLine> parseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    std::vector<std::string> positionals;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        // rfind from position 0 can match only at the start, so this is a test for a leading dash.
        // A lone "-" and an empty argument both count as positionals; the empty one is refused
        // further down.
        if (optionsEnded || option == "-" || option.rfind("-", 0) != 0) {
            positionals.push_back(option);
            continue;
        }
        // Only the first "--" is swallowed. The test above runs first, so in "-- --" the second
        // one is a positional.
        if (option == "--") {
            optionsEnded = true;
            continue;
        }
        std::optional<std::string> attached;
        // Only long options are split, at the first '=': "--config=a=b" becomes the option
        // "--config" with the value "a=b", while "-h=x" stays whole and ends as unknown. The value
        // is copied out before resize cuts it off the option.
        if (const auto eq = option.find('=');
            option.rfind("--", 0) == 0 && eq != std::string::npos) {
            attached = option.substr(eq + 1);
            option.resize(eq);
        }
        // Prefers the attached value, else takes the next argument by advancing the loop's own i,
        // so that the loop does not read it again as an option or positional. The next argument is
        // taken even with a leading dash: "--config --pick" names a file "--pick".
        auto value = [&](std::optional<std::string>& into) -> Status {
            if (attached) {
                into = *attached;
            } else if (i + 1 < args.size()) {
                into = args[++i];
            } else {
                return bad("option " + option + " needs a value");
            }
            // Catches "--config=" as well as an empty next argument, so after a successful parse
            // an optional that is set never holds an empty string.
            if (into->empty())
                return bad("option " + option + " needs a value");
            return {};
        };
        // What counts is that an '=' was there, not what follows it, so "--pick=" is refused too.
        // A repeated flag simply stays true, whereas a repeated value option keeps its last value.
        auto flag = [&](bool& into) -> Status {
            if (attached)
                return bad("option " + option + " takes no value");
            into = true;
            return {};
        };
        Status done;
        if (option == "--config")
            done = value(line.config);
        else if (option == "--start")
            done = value(line.start);
        else if (option == "--screenshot")
            done = value(line.screenshot);
        else if (option == "--table")
            done = value(line.table);
        else if (option == "--pick")
            done = flag(line.pick);
        else if (option == "--dos")
            done = flag(line.dos);
        else if (option == "--help" || option == "-h")
            done = flag(line.help);
        else if (option == "--version")
            done = flag(line.version);
        else
            done = bad("unknown option " + option);
        // The first faulty option wins, even over a later --help: "--bogus --help" is an error and
        // shows no help text.
        if (!done)
            return done.error();
    }
    // What a lone argument is depends on --table, which may come after it.
    const char* what = line.table ? "table" : "directory";
    if (positionals.size() > 1)
        return bad(std::string("one ") + what + " at most, not both " + positionals[0] + " and " +
                   positionals[1]);
    std::optional<std::string> positional;
    if (!positionals.empty()) {
        // Positionals do not pass through the value lambda, so its check for empty strings has to
        // be made again for them.
        if (positionals[0].empty())
            return bad(std::string("the ") + what + " argument is empty");
        positional = positionals[0];
    }
    // Table mode returns from inside this block, so its positional becomes the table name and
    // never reaches the start directory code below.
    if (line.table) {
        // The conflict reported follows this fixed order, not the order typed: "--table t --dos
        // --pick" names --pick. --help and --version are not tested, and main answers them before
        // it looks at the table.
        const char* other = line.start        ? "--start"
                            : line.pick       ? "--pick"
                            : line.dos        ? "--dos"
                            : line.screenshot ? "--screenshot"
                                              : nullptr;
        if (other)
            return bad(std::string("option --table opens a table window alone, not with ") + other);
        line.tableName = positional;
        return line;
    }
    if (positional) {
        // The two are not compared, so giving the same directory both ways is refused as well.
        if (line.start)
            return bad("a start directory given twice: --start " + *line.start + " and " +
                       *positional);
        line.start = positional;
    }
    // Tested after the loop so that "--dos --pick" is as good as "--pick --dos".
    if (line.dos && !line.pick)
        return bad("option --dos needs --pick");
    return line;
}

// Only the passages inside _() can be translated; the option list stays as written. The
// std::string around each of them gives + a string operand, since two character pointers cannot be
// added. Nothing ties this text to the option chain in parseCommandLine, so a new option must be
// entered in both.
std::string usage() {
    return "Usage: trovix [--config FILE] [--start DIR] [--pick [--dos]] [--screenshot FILE]\n"
           "              [--help] [--version] [DIR]\n"
           "       trovix [--config FILE] --table FILE [TABLE]\n"
           "\n"
           "A file navigator and directory picker. A lone DIR is --start DIR.\n"
           "\n"
           "  --config FILE      read the settings from FILE (default: $TROVIX_CONFIG,\n"
           "                     else ~/.config/trovix/host.ini)\n"
           "  --start DIR        move to DIR after opening (a host path or a DOS path\n"
           "                     such as C:\\DATA\\); a missing DIR moves to its nearest\n"
           "                     existing parent\n"
           "  --pick             act as a directory picker: OK prints the current directory\n"
           "                     as a host path ending in '/' and exits 0; Exit or closing\n"
           "                     the window prints nothing and exits 1\n"
           "  --dos              with --pick, print the DOS path ending in '\\' instead\n"
           "  --screenshot FILE  open the form, write the window to FILE as PNG and exit\n"
           "  --table FILE       open FILE, an SQLite or dBASE table, in a table window\n"
           "                     alone (TABLE: the table or view of it to show); the\n"
           "                     run ends when the window is closed\n"
           "  --help             show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "Keys: Tab moves between the lists and the two fields, the arrows select,\n"
           "Enter acts as a double-click (in the chosen path, goes to the path typed),\n"
           "Backspace or Alt+Up goes up one level, Menu or Shift+F10 opens the item's\n"
           "menu, F5 refreshes, Alt+O is OK, Escape puts back a field's typed text\n"
           "or else is Exit.\n"
           "\n" +
           std::string(
               _("Held down, only the arrows, Page Up and Down, Home, End, Tab and the\n"
                 "letters typed on a list repeat; every other key acts once per press.\n")) +
           "\n" +
           std::string(_("The desktop's keys, wherever the focus is: Alt+Home goes to your home\n"
                         "directory, Ctrl+L to the chosen path with its text selected, Ctrl+H\n"
                         "shows or hides hidden files (remembered for the next start),\n"
                         "Ctrl+Shift+N makes a new folder in the current directory, Ctrl+D\n"
                         "bookmarks the current directory. The drive list's menu (right button,\n"
                         "Menu or Shift+F10) holds the places: home, the XDG user directories,\n"
                         "the GTK bookmarks and the drives.\n")) +
           "\n" +
           std::string(
               _("OK hands back the current directory (the form's Verzeichnis: the one whose\n"
                 "files are listed, shown beside \"Path:\"). To choose a directory,\n"
                 "double-click it or press Enter on it, or type it into the chosen path and\n"
                 "press Enter, then OK; a single click only shows it as the chosen path.\n")) +
           "\n"
           "Settings: [Sound] Enabled = 0 in the settings file silences the start-up sound.\n"
           "\n"
           "Keys in a table window: Ctrl+C copies, Ctrl+F finds, F5 reads the file\n"
           "again, Escape or Ctrl+W closes it.\n"
           "\n"
           "Exit status: 0 on success, 1 when the picker is closed without a choice,\n"
           "the screenshot cannot be written or the display goes away, 2 for a bad\n"
           "command line, settings file or start directory, or no usable display,\n"
           "70 for an internal error. With --table: 0 when the window is closed, 1\n"
           "when FILE is no table (the reason on standard error), 2 for a bad command\n"
           "line, 3 when the view needed more memory than its limit.\n"
           "\n"
           "Report bugs as \"Reporting bugs\" in README.md tells; it is installed "
           "in\n" TROVIX_DOCDIR ".\n";
}

// TROVIX_VERSION and TROVIX_COPYRIGHT_YEAR must expand to string literals, because they are joined
// to their neighbours at compile time.
std::string versionText() {
    return "trovix " TROVIX_VERSION
           "\n"
           "Copyright (C) " TROVIX_COPYRIGHT_YEAR
           " the Trovix authors\n"
           "License: MIT <https://opensource.org/licenses/MIT>\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace trovix::app
