#pragma once
// SPDX-License-Identifier: MIT

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "export/DnColumns.h"
#include "export/DnExport.h"
#include "logic/DnCompare.h"
#include "model/DnPricing.h"

// tessaro-cli as a table of commands. Each command names its options; one reader takes the
// arguments apart for all of them (options anywhere, "--option=value", "--" before file names
// that start with "-"), and each command then checks and converts what it was given. The help
// text is made from the same tables.

/// Exit codes.
constexpr int kCliExitOk = 0;
constexpr int kCliExitLoad = 1;   ///< a file could not be read
constexpr int kCliExitUsage = 2;  ///< a wrong call
constexpr int kCliExitWrite = 3;  ///< the target could not be written
/// An export stopped with Ctrl+C, as a shell reports a process ended by SIGINT: 128 + 2.
constexpr int kCliExitInterrupted = 130;

/// Every option of every command.
enum class TCliOpt : uint8_t {
  coRelated,
  coJson,
  coHelp,
  coVersion,
  coArticle,
  coOutput,
  coFormat,
  coColumns,
  coDelimiter,
  coDecimal,
  coEncoding,
  coLongtext,
  coNoHeader,
  coPerUnit,
  coSearch,
  coSearchLongtext,
  coSort,
  coGermanOrder,
  coSearchFolding,
  coOnly,
  coReport,
  coMetalQuote,
  coMarkup,
};
constexpr int kCliOptCount = int(TCliOpt::coMarkup) + 1;

/// How the command line spells an option and what it says about it, whichever command takes it.
struct TCliOption {
  TCliOpt Id = TCliOpt::coRelated;
  QStringView Name = {};   ///< "--output"
  QStringView Short = {};  ///< "-o", empty for none
  /// What the help writes for the value ("ZIEL"); empty for a switch and for a choice, whose
  /// help spells its Words.
  QStringView Value = {};
  /// The words of a choice ("xlsx", "csv"), the default first; null for any other option.
  QStringList (*Words)() = nullptr;
  /// For an option with a value: the message when it is missing, "%1" the option as given.
  /// Empty for a switch.
  QStringView Missing = {};
  bool EmptyIsMissing = false;  ///< an empty value counts as missing
  /// For a choice: the message for a word it does not know, "%1" the word, "%2" the Words
  /// joined with WordsJoin.
  QStringView Unknown = {};
  QStringView WordsJoin = {};

  bool TakesValue() const { return !Missing.isEmpty(); }
};

/// The option \a id.
const TCliOption& CliOption(TCliOpt id);

/// An option as one command takes it, with its line in the help.
struct TCliOptionRow {
  TCliOpt Id;
  /// The description beside the option in the command's section of the help, lines separated by
  /// "\n", "%1" the default word of a choice; empty when the command's usage lines show it.
  QStringView Help;
};

/// One line of the help's list of commands.
struct TCliUsage {
  QStringView Call;  ///< "info --json DATEI..."
  QStringView Help;  ///< lines separated by "\n"
};

struct TCliCall;
/// The arguments as read, before a command checks them: the value of each option given (""
/// for a switch), the last one when an option is repeated.
struct TCliArgs {
  QString Command;
  QStringList Files;
  std::array<std::optional<QString>, kCliOptCount> Values;
  std::array<QStringList, kCliOptCount> Every;  ///< every value of a repeated option, in order

  bool Has(TCliOpt id) const { return Values[size_t(id)].has_value(); }
  QString Value(TCliOpt id) const { return Values[size_t(id)].value_or(QString()); }
};

/// One command of tessaro-cli.
struct TCliCommand {
  QStringView Name = {};
  std::span<const TCliUsage> Usage = {};  ///< what it does, as the help's list of commands says it
  /// The options it takes besides the general ones, in the order of its section of the help.
  std::span<const TCliOptionRow> Options = {};
  /// Options it takes that the help describes elsewhere (with export or the general options)
  /// and names in the heading of its section.
  std::span<const TCliOpt> Borrowed = {};
  /// The heading of a section of the help of its own, after the exit codes; empty for a command
  /// in the main list.
  QStringView Section = {};
  /// The message for an option it does not take, "%1" the argument.
  QStringView UnknownOption = {};
  /// Checks and converts \a args into *\a call; returns the German message of a wrong call, or
  /// "".
  QString (*Check)(const TCliArgs& args, TCliCall* call) = nullptr;
  /// Runs \a call and returns the exit code; prints everything itself.
  int (*Run)(const TCliCall& call) = nullptr;
};

/// The commands in the order of the help.
extern const std::span<const TCliCommand> kCliCommands;
/// The options every command takes, with their lines under "Allgemeine Optionen".
extern const std::span<const TCliOptionRow> kCliGeneralOptions;
/// The command named \a name; null for none.
const TCliCommand* FindCliCommand(QStringView name);

/// What a command line asks for.
enum class TCliAction : uint8_t {
  caRun,      ///< run Command
  caHelp,     ///< print the help
  caVersion,  ///< print the version
  caUsage,    ///< a wrong call: print Usage and exit with kCliExitUsage
};

/// A command line, read and checked.
struct TCliCall {
  TCliAction Action = TCliAction::caUsage;
  QString Usage;  ///< caUsage: the German message, without the program's name
  const TCliCommand* Command = nullptr;
  QStringList Files;
  bool Related = false;
  bool Json = false;
  QString Article;  ///< show: the article number
  /// export, compare: the file to write, its extension added; compare writes none when empty.
  QString Target;
  /// export, compare: format, CSV settings, header row and prices per unit; export's columns
  /// are in Columns.
  TCsvOptions Options = TCsvOptions::Default();
  /// export: the columns of --columns; none for the default columns of the loaded catalog.
  std::optional<std::vector<TDnCol>> Columns;
  std::optional<TDnCol> SortColumn;  ///< export: the column to sort by
  bool SortDescending = false;
  bool GermanOrder = false;  ///< export: text columns in German dictionary order
  QString Search;            ///< export: the search words
  bool SearchLongtext = false;
  bool SearchFolding = false;  ///< export: ß = ss, ä = ae … in the search
  TDnCmpFilter Filter;         ///< compare: the changes to write
  /// export, compare: the DATANORM version of --format datanorm5|datanorm4; none for a table.
  std::optional<TDnFormat> Datanorm;
  TDnCodepage DatanormCodepage = TDnCodepage::cpDos850;  ///< the character set of a delivery
  QString Report;              ///< export, compare: the CSV file of the check's report (--report)
  TDnKalkulation Kalkulation;  ///< show, export, compare: --metal-quote and --markup
};

/// Reads and checks \a args (without the program's name).
TCliCall ParseCommandLine(const QStringList& args);
/// The text of --help, made from the tables.
QString CliHelpText();
/// The text of --version.
QString CliVersionText();
/// Runs tessaro-cli with \a args (without the program's name) and returns the exit code.
int RunCommandLine(const QStringList& args);
