// SPDX-License-Identifier: MIT
// The text of "tessaro-cli --help", made from the tables of commands and options. Columns are
// counted in characters, so that umlauts take one place like any other letter.
#include <algorithm>

#include "cli/CliCommands.h"

namespace {

/// Where the descriptions start.
constexpr qsizetype kHelpColumn = 31;
/// The blanks at least between an option and its description, when the option reaches into
/// the description's column.
constexpr qsizetype kHelpGap = 3;
/// The width that headings are wrapped to.
constexpr qsizetype kHelpWidth = 84;

/// One entry: \a call indented by two, \a help beside it from kHelpColumn on, every further
/// line of \a help ("\n" separated) under the first.
QString Row(const QString& call, QStringView help) {
  QString row = QStringLiteral("  ") + call;
  row += QString(std::max(kHelpColumn - row.size(), kHelpGap), u' ');
  bool first = true;
  for (QStringView line : help.split(u'\n')) {
    if (!first) row += QString(kHelpColumn, u' ');
    row += line;
    row += u'\n';
    first = false;
  }
  return row;
}

/// How the help writes option \a o: "-o, --output ZIEL", "--format xlsx|csv".
QString OptionCall(const TCliOption& o) {
  QString call = o.Short.isEmpty() ? QString() : o.Short.toString() + QStringLiteral(", ");
  call += o.Name;
  if (o.Words)
    call += u' ' + o.Words().join(u'|');
  else if (!o.Value.isEmpty())
    call += u' ' + o.Value.toString();
  return call;
}

QString OptionRow(const TCliOptionRow& r) {
  const TCliOption& o = CliOption(r.Id);
  QString help = r.Help.toString();
  if (o.Words) help.replace(QStringLiteral("%1"), o.Words().constFirst());
  return Row(OptionCall(o), help);
}

/// \a text broken at blanks into lines of at most \a width characters where it can be.
QString Wrap(const QString& text, qsizetype width) {
  QString wrapped;
  qsizetype lineLength = 0;
  for (QStringView word : QStringView(text).split(u' ')) {
    if (lineLength > 0 && lineLength + 1 + word.size() > width) {
      wrapped += u'\n';
      lineLength = 0;
    } else if (lineLength > 0) {
      wrapped += u' ';
      ++lineLength;
    }
    wrapped += word;
    lineLength += word.size();
  }
  return wrapped;
}

bool HasOptionRows(const TCliCommand& c) {
  return std::any_of(c.Options.begin(), c.Options.end(),
                     [](const TCliOptionRow& r) { return !r.Help.isEmpty(); });
}

/// "Optionen für export:" and the rows of the options of \a c; the heading names the options
/// described elsewhere.
QString OptionsSection(const TCliCommand& c) {
  QString heading = QStringLiteral("Optionen f\u00FCr ") + c.Name.toString();
  if (!c.Borrowed.empty()) {
    QStringList names;
    for (TCliOpt id : c.Borrowed) names << CliOption(id).Name.toString();
    const QString last = names.takeLast();
    heading += QStringLiteral(" (dazu ") + names.join(QStringLiteral(", ")) +
               QStringLiteral(" und ") + last + QStringLiteral(" wie bei export)");
  }
  QString section = Wrap(heading + u':', kHelpWidth) + u'\n';
  for (const TCliOptionRow& r : c.Options)
    if (!r.Help.isEmpty()) section += OptionRow(r);
  return section;
}

QString UsageRows(const TCliCommand& c) {
  QString rows;
  for (const TCliUsage& u : c.Usage) rows += Row(u.Call.toString(), u.Help);
  return rows;
}

}  // namespace

QString CliHelpText() {
  QString help = QStringLiteral(
      "Aufruf: tessaro-cli BEFEHL [OPTIONEN] DATEI...\n"
      "\n"
      "Liest DATANORM-4- und -5-Dateien (auch in ZIP-Archiven) genau wie das Programmfenster.\n"
      "\n"
      "Befehle:\n");
  for (const TCliCommand& c : kCliCommands)
    if (c.Section.isEmpty()) help += UsageRows(c);
  help += QStringLiteral("\nAllgemeine Optionen:\n");
  for (const TCliOptionRow& r : kCliGeneralOptions)
    if (!r.Help.isEmpty()) help += OptionRow(r);
  // The reader takes "--" itself; it is no option of any command.
  help += Row(QStringLiteral("--"), u"was folgt, sind Dateien (auch mit - am Anfang)");
  for (const TCliCommand& c : kCliCommands)
    if (c.Section.isEmpty() && HasOptionRows(c)) help += u'\n' + OptionsSection(c);
  help += QStringLiteral(
      "\n"
      "Exit-Codes: 0 Erfolg, 1 Datei nicht lesbar, 2 falscher Aufruf, 3 Datei nicht schreibbar,\n"
      "130 Export mit Strg+C abgebrochen.\n");
  for (const TCliCommand& c : kCliCommands) {
    if (c.Section.isEmpty()) continue;
    help += u'\n' + c.Section.toString() + QStringLiteral(":\n") + UsageRows(c);
    if (HasOptionRows(c)) help += u'\n' + OptionsSection(c);
  }
  return help;
}
