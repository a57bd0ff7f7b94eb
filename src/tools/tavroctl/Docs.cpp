// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/tavroctl/Docs.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "tools/tavroctl/Tavroctl.h"

namespace tavro::tools {

namespace {

constexpr size_t kWidth = 79;   // help text columns
// Entry pads short heads out to this column. Wrap starts continuation lines here, so that
// summaries line up.
constexpr size_t kColumn = 21;  // where option and command summaries start

// A word the user types as it stands. It begins with a lowercase letter, and every other character
// is a lowercase letter, a digit or '-'. "polling-rate" passes; "FILE", "--mode" and "2x" do not.
bool IsLiteralWord(const std::string& word) {
    if (word.empty() || !std::islower(static_cast<unsigned char>(word[0]))) return false;
    for (char c : word)
        if (!std::islower(static_cast<unsigned char>(c)) &&
            !std::isdigit(static_cast<unsigned char>(c)) && c != '-')
            return false;
    return true;
}

// Splits at any run of whitespace, so leading, trailing and repeated spaces make no empty words.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The alternatives of an arguments text: split at the bars outside brackets.
std::vector<std::string> Alternatives(const std::string& arguments) {
    // Starts with one empty part, so text without bars gives a single alternative, and "" gives
    // {""}. For "list|select [a|b]" the parts are "list" and "select [a|b]"; the split-off bars
    // are dropped.
    std::vector<std::string> parts(1);
    int depth = 0;
    for (char c : arguments) {
        if (c == '[') ++depth;
        if (c == ']' && depth > 0) --depth;
        // A ']' with no open '[' is ignored rather than driving the depth negative, so bars after
        // it still split.
        if (c == '|' && depth == 0)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// `text` in lines of at most kWidth columns, starting at `column`; lines after the first
// start at `indent`.
std::string Wrap(const std::string& text, size_t column, size_t indent) {
    std::string out;
    for (const std::string& word : Words(text)) {
        // The first word never breaks, so a word longer than the line stays where it starts. At
        // column 21, a 60-character word gives 21+1+60 = 82 > 79, so it moves to a new line at
        // `indent`.
        if (!out.empty() && column + 1 + word.size() > kWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!out.empty()) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out;
}

// "  head" padded to the summary column, or on a line of its own when it is too long, then the
// summary.
std::string Entry(const std::string& head, const std::string& summary) {
    std::string line = "  " + head;
    // The +1 keeps at least one space before the summary. "  --json" (8) is padded to 21 columns;
    // a head of 20 or more goes on its own line, and the summary starts the next line at column
    // 21.
    if (line.size() + 1 < kColumn)
        line.resize(kColumn, ' ');
    else
        line += "\n" + std::string(kColumn, ' ');
    return line + Wrap(summary, kColumn, kColumn) + "\n";
}

// For example "-h, --help", "--simulate[=LIST]" for an optional value, or "--device KIND".
std::string OptionHead(const OptionDoc& o) {
    std::string head = *o.shortName ? std::string(o.shortName) + ", " + o.name : o.name;
    if (*o.value)
        head += o.valueOptional ? "[=" + std::string(o.value) + "]" : " " + std::string(o.value);
    return head;
}

// Text for roff: backslashes and minus signs escaped, no control character at a line start.
std::string Roff(const std::string& text) {
    // Each backslash becomes \e and each '-' becomes \-, so roff prints a plain minus and no
    // hyphen it may break at.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // roff reads a line beginning with '.' or '\'' as a request; the zero-width \& in front makes
    // it text.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// An arguments text for roff with its placeholders (NAME, FILE, ...) in italics.
std::string RoffArguments(const std::string& arguments) {
    // Splits the text into words of letters, digits, '_' and '-'. A word of uppercase letters,
    // digits and '_' that starts with a letter is set in italics: "select P" becomes select
    // \fIP\fR. Every other word and separator goes through Roff, so "--mode" becomes \-\-mode.
    std::string out, word;
    auto flush = [&] {
        // A '-' keeps a word together but is not allowed in a placeholder, so "FILE-X" stays roman
        // and is escaped.
        const bool placeholder = word.size() > 0 &&
                                 std::isupper(static_cast<unsigned char>(word[0])) &&
                                 std::all_of(word.begin(), word.end(), [](char c) {
                                     return std::isupper(static_cast<unsigned char>(c)) ||
                                            std::isdigit(static_cast<unsigned char>(c)) || c == '_';
                                 });
        out += placeholder ? "\\fI" + word + "\\fR" : Roff(word);
        word.clear();
    };
    for (char c : arguments) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') {
            word += c;
        } else {
            flush();
            out += Roff(std::string(1, c));
        }
    }
    flush();
    return out;
}

// Joins with single spaces; an empty list gives "".
std::string Joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

// A text inside single quotes for a shell.
std::string ShellQuoted(const std::string& text) {
    // Every quote closes the quoted text, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Each option's short name comes before its long one, for example "... --json -v --verbose -h
// --help -V --version".
std::string GlobalOptionWords() {
    std::vector<std::string> words;
    for (const OptionDoc& o : GlobalOptions()) {
        if (*o.shortName) words.push_back(o.shortName);
        words.push_back(o.name);
    }
    return Joined(words);
}

}  // namespace

// Copies name, arguments and summary of each Command in table order. The run function and other
// fields are left out.
std::vector<CommandDoc> CommandDocs() {
    std::vector<CommandDoc> docs;
    for (const Command& c : Commands())
        docs.push_back({c.name, c.arguments, c.summary});
    return docs;
}

const std::vector<OptionDoc>& GlobalOptions() {
    // Fields in order are short name, name, value, valueOptional, summary and choices. Summaries
    // end without a period, because the man page adds one. --simulate is the only optional value,
    // so the completions offer no value after it; --device's choices become completion words, and
    // --sim-state, with no choices, completes folders.
    static const std::vector<OptionDoc> options = {
        {"", "--simulate", "LIST", true,
         "add virtual devices to the HID devices found; LIST is keyboard,mouse,pad,headset, each "
         "optionally followed by :cable, :receiver or :both (default keyboard,mouse,pad); "
         "TAVRO_SIMULATE=LIST does the same. Profiles and other data of a simulated run are kept "
         "apart from the real ones",
         ""},
        {"", "--sim-state", "DIR", false,
         "keep the virtual devices' memory in DIR between runs, and the data of the simulated "
         "run in DIR/data",
         ""},
        {"", "--device", "KIND", false,
         "the device to work on: keyboard (the default; the mouse for dpi, polling-rate and "
         "fire-keys), mouse, pad or headset",
         "keyboard mouse pad headset"},
        {"", "--json", "", false, "print results as JSON", ""},
        {"-v", "--verbose", "", false, "print the diagnostics on the error stream", ""},
        {"-h", "--help", "", false, "show this help (after a command: that command's help)", ""},
        {"-V", "--version", "", false, "show the version", ""},
    };
    return options;
}

const std::vector<ExitCodeDoc>& ExitCodeDocs() {
    // Usage text and man page list the codes in this order.
    static const std::vector<ExitCodeDoc> codes = {
        {kExitOk, "done"},
        {kExitFailed, "failed"},
        {kExitUsage, "bad command line"},
        {kExitNoDevice, "device not connected or not linked"},
    };
    return codes;
}

std::vector<std::string> SubcommandWords(const std::string& arguments) {
    std::vector<std::string> words;
    std::vector<std::string> previous;
    // "list|select P|import FILE" gives list, select and import. For "enable STAGE on|off" the
    // alternatives are "enable STAGE on" and "off". Because the earlier one has more than one
    // token and ends in a literal word, "off" is a value and only "enable" is kept. After
    // "list|add" the earlier alternative has one token, so "add" is kept.
    for (const std::string& alternative : Alternatives(arguments)) {
        const std::vector<std::string> tokens = Words(alternative);
        // "enable STAGE on|off": the bar joins "on" and "off", values of "enable".
        const bool value = previous.size() > 1 && IsLiteralWord(previous.back());
        // A first token such as "P", "FILE" or "--mode" is not literal, so that alternative adds
        // no word.
        if (!tokens.empty() && IsLiteralWord(tokens[0]) && !value) words.push_back(tokens[0]);
        previous = tokens;
    }
    return words;
}

std::vector<std::string> CommandOptionWords(const std::string& arguments) {
    std::vector<std::string> words;
    std::string word;
    // Words are runs of letters, digits and '-'. Any other character ends one, so "--count=N"
    // yields "--count". A word counts only if it is longer than two characters, starts with "--"
    // and has a literal rest; "-v", "--" and "--N" are dropped.
    auto flush = [&] {
        // Subcommands may share an option: it is offered once.
        if (word.size() > 2 && word.rfind("--", 0) == 0 && IsLiteralWord(word.substr(2)) &&
            std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(word);
        word.clear();
    };
    for (char c : arguments) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-')
            word += c;
        else
            flush();
    }
    flush();
    return words;
}

std::string UsageText() {
    // Options first, then commands, both laid out by Entry, then one wrapped exit-code sentence.
    std::string text = "Usage: tavroctl [OPTIONS] COMMAND [ARGUMENTS]\n\nOptions:\n";
    for (const OptionDoc& o : GlobalOptions())
        text += Entry(OptionHead(o), o.summary);
    text += "\nCommands:\n";
    for (const CommandDoc& c : CommandDocs())
        text += Entry(c.name + (c.arguments.empty() ? "" : " " + c.arguments), c.summary);
    std::string codes;
    for (const ExitCodeDoc& e : ExitCodeDocs())
        codes += (codes.empty() ? "" : ", ") + std::to_string(e.code) + " " + e.meaning;
    // Wrapped from column 0 with no indent, so continuation lines start flush left.
    return text + "\n" + Wrap("Exit codes: " + codes + ".", 0, 0) + "\n";
}

std::string ManPage(const std::string& date) {
    // TAVRO_VERSION is joined by string literal concatenation, so it has to expand to a string
    // literal. The date is inserted as it is given.
    std::string page = ".TH TAVROCTL 1 \"" + date +
                       "\" \"tavroctl " TAVRO_VERSION
                       "\" \"User Commands\"\n"
                       ".SH NAME\n"
                       "tavroctl \\- configure TAVRO QLX40 keyboards, mice and mouse pads\n"
                       ".SH SYNOPSIS\n"
                       ".B tavroctl\n"
                       "[\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGUMENTS\\fR]\n"
                       ".SH DESCRIPTION\n"
                       ".B tavroctl\n"
                       "works with the devices of the TAVRO QLX40 family from the command line: "
                       "their profiles, key assignments, macros, lighting, DPI stages, polling "
                       "rate and fire keys.\n"
                       "It finds the devices connected by cable or through their receiver, and "
                       "virtual ones with\n"
                       ".BR \\-\\-simulate .\n"
                       "Its commands\n"
                       ".B send\n"
                       "and\n"
                       ".B listen\n"
                       "talk to the running desktop program,\n"
                       ".BR tavro\\-qlx40 (1).\n"
                       ".SH OPTIONS\n";
    for (const OptionDoc& o : GlobalOptions()) {
        page += ".TP\n";
        // Each option becomes a .TP item whose tag line is the bold name or names plus the italic
        // value, and the escaped summary follows on the next line.
        std::string head = *o.shortName ? "\\fB" + Roff(o.shortName) + "\\fR, " : "";
        head += "\\fB" + Roff(o.name) + "\\fR";
        if (*o.value)
            head += o.valueOptional ? "[=\\fI" + Roff(o.value) + "\\fR]"
                                    : " \\fI" + Roff(o.value) + "\\fR";
        // The period is added here because the summaries carry none.
        page += head + "\n" + Roff(o.summary) + ".\n";
    }
    page += ".SH COMMANDS\n";
    for (const CommandDoc& c : CommandDocs()) {
        // The command name is bold, and its arguments get italic placeholders through
        // RoffArguments.
        page += ".TP\n\\fB" + Roff(c.name) + "\\fR";
        if (!c.arguments.empty()) page += " " + RoffArguments(c.arguments);
        page += "\n" + Roff(c.summary) + ".\n";
    }
    page += ".SH EXIT STATUS\n";
    // Each exit code is a bold tag, and its meaning is the indented paragraph.
    for (const ExitCodeDoc& e : ExitCodeDocs())
        page += ".TP\n.B " + std::to_string(e.code) + "\n" + Roff(e.meaning) + "\n";
    page +=
        ".SH ENVIRONMENT\n"
        ".TP\n.B TAVRO_SIMULATE\nthe virtual devices to add, as with \\fB\\-\\-simulate\\fR; "
        "\\fB1\\fR for keyboard, mouse and mouse pad.\n"
        ".TP\n.B TAVRO_DEBUG\n\\fB1\\fR prints diagnostics to the standard error; a path "
        "appends them to that file.\n"
        ".TP\n.B XDG_DATA_HOME\nwhere the data folder lies (default \\fI~/.local/share\\fR).\n"
        ".SH FILES\n"
        ".TP\n.I $XDG_DATA_HOME/TAVRO QLX40 Driver/\nprofiles, light lists, macros and fire-key "
        "files, one folder per device.\n"
        ".TP\n.I $XDG_DATA_HOME/TAVRO QLX40 Driver (simulated)/\nthe same for runs on virtual "
        "devices without \\fB\\-\\-sim\\-state\\fR.\n"
        ".TP\n.I 70\\-tavro\\-qlx40.rules\nthe udev rule that lets the logged\\-in user open the "
        "devices; \\fBtavroctl udev\\-rules\\fR prints it.\n"
        ".SH SEE ALSO\n"
        ".BR tavro\\-qlx40 (1),\n"
        ".BR udevadm (8)\n";
    return page;
}

std::string BashCompletion() {
    // Builds the command word list and one case branch per command. The branch sets that command's
    // subcommand words and options for the script below.
    std::string commands, cases;
    for (const CommandDoc& c : CommandDocs()) {
        commands += (commands.empty() ? "" : " ") + c.name;
        const std::string words = Joined(SubcommandWords(c.arguments));
        const std::string options = Joined(CommandOptionWords(c.arguments));
        // A command with no subcommand words and no options gets no branch; the script then
        // completes file names for it.
        if (words.empty() && options.empty()) continue;
        cases += "        " + c.name + ") words=\"" + words + "\" options=\"" + options + "\" ;;\n";
    }
    std::string valueCases;
    for (const OptionDoc& o : GlobalOptions()) {
        // Only options with a required value get a case on the previous word. The value is
        // completed from the choices, or as folder names (compgen -d) when there are none.
        if (!*o.value || o.valueOptional) continue;
        valueCases += std::string("        ") + o.name + ") COMPREPLY=($(compgen " +
                      (*o.choices ? "-W \"" + std::string(o.choices) + "\"" : std::string("-d")) +
                      " -- \"$cur\")); return ;;\n";
    }
    std::string valueOptions;
    // The options with a required value, joined with '|' into one case pattern. The
    // command-finding loop uses it to skip the value word that follows: with the table above,
    // "--device|--sim-state".
    for (const OptionDoc& o : GlobalOptions())
        if (*o.value && !o.valueOptional)
            valueOptions += (valueOptions.empty() ? "" : "|") + std::string(o.name);

    // The script first completes an option's value, then finds the command. Before a command it
    // offers global options or command names. After one it offers options for a leading '-',
    // subcommand words for the first word after the command, and file names otherwise.
    return "# bash completion for tavroctl " TAVRO_VERSION
           "; written from its command table.\n"
           "_tavroctl() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
           "    local globals=\"" +
           GlobalOptionWords() +
           "\"\n"
           "    case $prev in\n" +
           valueCases +
           "    esac\n"
           "    # The command is the first word that is neither an option nor its value.\n"
           "    local i command= after=0\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        case ${COMP_WORDS[i]} in\n"
           "            " +
           valueOptions +
           ") ((i++)) ;;\n"
           "            -*) ;;\n"
           "            *) if [[ -z $command ]]; then command=${COMP_WORDS[i]}; else ((after++)); "
           "fi ;;\n"
           "        esac\n"
           "    done\n"
           "    if [[ -z $command ]]; then\n"
           "        if [[ $cur == -* ]]; then\n"
           "            COMPREPLY=($(compgen -W \"$globals\" -- \"$cur\"))\n"
           "        else\n"
           "            COMPREPLY=($(compgen -W \"" +
           commands +
           "\" -- \"$cur\"))\n"
           "        fi\n"
           "        return\n"
           "    fi\n"
           "    local words= options=\n"
           "    case $command in\n" +
           cases +
           "    esac\n"
           "    if [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$options $globals\" -- \"$cur\"))\n"
           "    elif ((after == 0)) && [[ -n $words ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -o filenames -F _tavroctl tavroctl\n";
}

std::string ZshCompletion() {
    // The commands array holds "name:summary" pairs, each quoted by ShellQuoted, for _describe to
    // show.
    std::string page =
        "#compdef tavroctl\n"
        "# zsh completion for tavroctl " TAVRO_VERSION
        "; written from its command table.\n"
        "_tavroctl() {\n"
        "  local -a commands\n"
        "  local state line\n"
        "  commands=(\n";
    for (const CommandDoc& c : CommandDocs())
        page += "    " + ShellQuoted(c.name + ":" + c.summary) + "\n";
    page += "  )\n  _arguments -s \\\n";
    for (const OptionDoc& o : GlobalOptions()) {
        // The first clause: zsh shows it beside the option.
        std::string summary;
        // Takes the summary up to its first ';', so --simulate shows only its opening clause. '['
        // and ']' are escaped because the description itself sits inside [...].
        for (const char* ch = o.summary; *ch && *ch != ';'; ++ch)
            summary += *ch == '[' || *ch == ']' ? std::string("\\") + *ch : std::string(1, *ch);
        // "-h" and "--help" exclude each other.
        const std::string excluded =
            *o.shortName ? "(" + std::string(o.shortName) + " " + o.name + ")" : "";
        // Left unquoted so that zsh brace expansion makes one spec for each of the two names, such
        // as -h and --help.
        const std::string names =
            *o.shortName ? "{" + std::string(o.shortName) + "," + o.name + "}" : "";
        std::string action;
        // ":VALUE:(words)" offers the choices, and "_files -/" offers folders. An optional value
        // gets no action, because it is only given joined with '='.
        if (*o.value && !o.valueOptional)
            action = ":" + std::string(o.value) + ":" +
                     (*o.choices ? "(" + std::string(o.choices) + ")" : std::string("_files -/"));
        if (*o.shortName)
            page += "    " + ShellQuoted(excluded) + names +
                    ShellQuoted("[" + summary + "]" + action) + " \\\n";
        else
            page +=
                "    " + ShellQuoted(std::string(o.name) + "[" + summary + "]" + action) + " \\\n";
    }
    // The first positional word goes to the command state, and the rest go to the argument state,
    // where $line[1] is the command.
    page +=
        "    '1:command:->command' \\\n"
        "    '*::argument:->argument'\n"
        "  case $state in\n"
        "    command) _describe -t commands 'tavroctl command' commands ;;\n"
        "    argument)\n"
        "      case $line[1] in\n";
    for (const CommandDoc& c : CommandDocs()) {
        const std::string words = Joined(SubcommandWords(c.arguments));
        const std::string options = Joined(CommandOptionWords(c.arguments));
        if (words.empty() && options.empty()) continue;
        // As in bash: options when the word starts with '-', subcommand words only for the first
        // word after the command (CURRENT == 2), and files otherwise.
        page += "        " + c.name + ")\n";
        if (!options.empty())
            page +=
                "          if [[ $PREFIX == -* ]]; then compadd -- " + options + "; return; fi\n";
        if (!words.empty())
            page += "          if (( CURRENT == 2 )); then compadd -- " + words + "; return; fi\n";
        page += "          _files ;;\n";
    }
    page +=
        "        *) _files ;;\n"
        "      esac ;;\n"
        "  esac\n"
        "}\n"
        "_tavroctl \"$@\"\n";
    return page;
}

}  // namespace tavro::tools
