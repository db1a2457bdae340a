// SPDX-License-Identifier: MIT
// The export options' choices. The dialog's texts are as its boxes have always shown them.
#include "logic/DnExportChoices.h"

// Entry is each choice's position in its dialog box, which ValueOfEntry and EntryOfValue map to
// and from Value.
const TDnChoices<TExportFormat, 2> kDnFormatChoices = {{
    {u"xlsx", TExportFormat::efXlsx, u"Excel-Arbeitsmappe (.xlsx)", 0},
    {u"csv", TExportFormat::efCsv, u"CSV-Datei (.csv)", 1},
}};

const TDnChoices<char16_t, 3> kDnDelimiterChoices = {{
    {u"semicolon", u';', u"Semikolon ;  (Excel, deutsch)", 0},
    {u"comma", u',', u"Komma ,", 1},
    {u"tab", u'\t', u"Tabulator", 2},
}};

// Value true means decimal comma; the settings keep this flag instead of the entry.
const TDnChoices<bool, 2> kDnDecimalChoices = {{
    {u"comma", true, u"Komma  (12,50)", 0},
    {u"point", false, u"Punkt  (12.50)", 1},
}};

const TDnChoices<TCsvEncoding, 3> kDnEncodingChoices = {{
    {u"utf8bom", TCsvEncoding::ceUtf8Bom, u"UTF-8 mit BOM (empfohlen f\u00FCr Excel)", 0},
    {u"utf8", TCsvEncoding::ceUtf8, u"UTF-8 ohne BOM", 1},
    {u"win1252", TCsvEncoding::ceWin1252, u"Windows-1252 (ANSI)", 2},
}};

const TDnChoices<TLangtextMode, 2> kDnLangModeChoices = {{
    {u"join", TLangtextMode::lmJoin, u"in einer Zeile (Silbentrennung aufgel\u00F6st)", 0},
    {u"breaks", TLangtextMode::lmLineBreaks, u"mit Zeilenumbr\u00FCchen (wie im Katalog)", 1},
}};

// These entries are 2 and 3, continuing after kDnFormatChoices' 0 and 1 in the same format box, so
// entry 0 finds no choice here and ValueOfEntry falls back to dfDN5.
const TDnChoices<TDnFormat, 2> kDnDatanormChoices = {{
    {u"datanorm5", TDnFormat::dfDN5, u"DATANORM 5", 2},
    {u"datanorm4", TDnFormat::dfDN4, u"DATANORM 4", 3},
}};

const TDnChoices<TDnCodepage, 3> kDnDatanormEncodingChoices = {{
    {u"cp850", TDnCodepage::cpDos850, u"DOS (CP850)", 0},
    {u"win1252", TDnCodepage::cpWin1252, u"Windows-1252 (ANSI)", 1},
    {u"utf8", TDnCodepage::cpUtf8, u"UTF-8", 2},
}};
