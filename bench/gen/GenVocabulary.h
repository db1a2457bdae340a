/*
 * Holds read-only UTF-8 tables from which catalog text is put together: thirty main goods groups,
 * product templates, general sentences, attribute values, name parts, unit spellings with weights,
 * packing units and insert block layouts. A template ties a main group index to a noun, a group
 * name, a short-text pattern, a unit class, a price range, a match code stem and bar-separated
 * lists of sizes, designs and sentences. Every table is inline constexpr, so each translation unit
 * sees the same data, and none of it needs setting up in any order. Entries are addressed by
 * position, with counts such as kTemplateCount and kInsertKindCount as bounds. The bar lists have
 * the form SplitAtBars parses, and the {S} and {X} markers have the form ExpandPattern replaces.
 */
#pragma once
// SPDX-License-Identifier: MIT

// The words the catalogs are made of: main goods groups, product templates, sentences for long
// texts, attribute values and the parts of invented names. Tables only; the generator decides
// how they are combined. Texts are UTF-8.

#include <cstdint>
#include <iterator>

// clang-format off
/// Main goods groups; a template's MainGroup indexes this table, the group key is 10 + index.
inline constexpr const char* kMainGroups[30] = {
    "Kupferrohre und Fittings", "Pressfittings", "Stahlrohre und Gewindefittings",
    "Kunststoff- und Verbundrohre", "Abwasserrohre und Formteile", "Armaturen Haustechnik",
    "Absperr- und Sicherheitsarmaturen", "Sanitärkeramik", "Spülkästen und Vorwandtechnik",
    "Duschen und Zubehör", "Heizkörper", "Heizungsregelung",
    "Pumpen", "Wärmedämmung", "Befestigungstechnik",
    "Schrauben und Normteile", "Dübel und Anker", "Kabel und Leitungen",
    "Installationsdosen und Elektrorohre", "Schalter und Steckdosen", "Schutzgeräte und Verteiler",
    "Leuchten und Lampen", "Klemmen und Verbinder", "Lüftungstechnik",
    "Werkzeuge und Arbeitsschutz", "Dichtungen und Dichtmittel", "Gasinstallation",
    "Trinkwassererwärmung", "Solartechnik", "Ersatzteile und Zubehör",
};
// clang-format on

/// How a product is counted; each class has its own spellings of the unit.
enum TUnitClass : uint8_t { ucPiece, ucMeter, ucKilo, ucPair, ucSet, ucRoll };

/// One kind of product. Variants of a family walk through Sizes, and through Designs once the
/// sizes are used up. Lists are '|' separated; Designs may hold empty entries. Patterns and
/// sentences take {S} for the size, {X} for the design and {N} for the noun.
struct TProductTemplate {
  // In kTemplates every value lies from 0 to 29, inside the thirty entries of kMainGroups, and
  // each of the thirty groups has at least one template. Rows appear in ascending order of this
  // index, so a group's templates form one contiguous run. By the table's comment the group key is
  // 10 + index, so index 0 gives key 10 and index 29 gives key 39.
  int MainGroup;          ///< index into kMainGroups
  // German singular with umlauts kept as UTF-8 bytes, so byte length and character count can
  // differ: "Lötfitting" is 10 characters for U8Len but 11 bytes, since ö takes two. ExpandPattern
  // puts this text in place of {N}, but no pattern or sentence in kTemplates contains {N}.
  const char* Noun;       ///< the product, singular
  // Every row of kTemplates has a different GroupName, and some equal the noun, as for
  // Rückflussverhinderer. Others are broader than the noun, as "Schrauben" for Sechskantschraube
  // or "Ventile" for Schrägsitzventil. The kGroupQualifiers table, whose first entry is the empty
  // string, gives up to ten qualifiers for building group names from this one.
  const char* GroupName;  ///< goods group name, plural
  // Every pattern in kTemplates holds exactly one {S} and no {X}, so the short text changes with
  // the size alone. Through ExpandPattern, "Kupferrohr {S} mm" with size "15x1" becomes
  // "Kupferrohr 15x1 mm". The degree sign in "Kupfer-Lötbogen 90° {S} mm" is U+00B0, inside the
  // range AppendEncoded maps for the single-byte code pages.
  const char* Pattern;    ///< short text
  // Most templates use ucPiece. Metered goods such as Kupferrohr, Mantelleitung, Isolierrohr and
  // Rohrisolierung use ucMeter, while ucKilo, ucPair, ucSet and ucRoll each occur in one template
  // only: Weichlot, Arbeitshandschuhe, Bit-Satz and Gewindedichtfaden.
  TUnitClass Unit;
  // Number of units one price covers. Several templates with 100 or 1000 say so in a closing
  // sentence: Sechskantschraube ends on "Preis je 100 Stück.", Unterlegscheibe on "Preis je 1000
  // Stück." and Mantelleitung on "Preis je 100 m.". Others with 100, such as Spreizdübel or
  // Erdkabel, have no such sentence.
  int PriceUnit;           ///< 1, 100 or 1000
  // In every row CentsFrom is below CentsTo. Written with AppendDecimal2, Kupferrohr's 380 and
  // 9800 become "3,80" and "98,00". Sechskantschraube's 390 stands for the price of 100 pieces, as
  // its PriceUnit is 100.
  int CentsFrom, CentsTo;  ///< price range in cents per price unit, smallest to largest size
  // Every stem is upper-case ASCII, with umlauts written out, as in "UEBERGANG", "SCHRAEGSITZ" and
  // "DUEBEL". AppendEncoded therefore copies it byte for byte in all three code pages. The longest
  // stem, "SPAN-SCHRAUBE", has 13 characters. Hyphens occur inside some stems, so a stem is not a
  // single word in IsWordChar's sense.
  const char* Match;       ///< stem of the match code
  // Bar-separated sizes. A comma inside an entry belongs to the size, as in "28x1,5", because only
  // '|' separates. Lists run from two entries (Sanitär-Silikon) to twelve (Kupferrohr, "10x1" to
  // "88,9x2"). Entries may contain escaped inch marks, "Ø", "m³" or "°", all either ASCII or
  // within U+00A0..U+00FF.
  const char* Sizes;
  // Bar-separated designs that fill {X}. A trailing bar, as in Übergangsstück's
  // "Rotguss|Messing|", makes SplitAtBars return three parts, the last empty. When that empty
  // design fills {X}, ExpandPattern inserts nothing there, so "Ausführung {X}." keeps its space
  // and period. A list without a trailing bar, like Pressmuffe's four designs, has no empty entry.
  const char* Designs;
  // Bar-separated sentences. In every template the first sentence contains {S}, so the opening of
  // each long text changes with the size. {X} may come before {S}, as in Weichlot's "Weichlot {X}
  // für Kupferrohr-Installationen, {S}.", or share a sentence with it, as in Handbrause's first.
  // Some sentences, such as "Preis je Paar.", contain no marker at all.
  const char* Sentences;  ///< the first one opens every long text of the product
};

// Each initializer gives the eleven fields in declaration order, so a new field in
// TProductTemplate needs a value in every row. Adjacent string literals in the Sizes, Designs and
// Sentences columns are joined by the compiler without any separator. Each line break inside a
// list therefore needs its own '|' at the end of one literal, as after "Ring 25 m|", or two
// entries run together.
inline constexpr TProductTemplate kTemplates[] = {
    // main group, noun, group name, short text, unit, price unit, cents from, cents to, match
    // code, then sizes, designs and sentences
    {0, "Kupferrohr", "Kupferrohre", "Kupferrohr {S} mm", ucMeter, 1, 380, 9800, "CU-ROHR",
     "10x1|12x1|15x1|18x1|22x1|28x1,5|35x1,5|42x1,5|54x2|64x2|76,1x2|88,9x2",
     "hart, Stange 5 m|halbhart, Stange 5 m|weich, Ring 25 m|weich, Ring 50 m|"
     "blank nach DIN EN 1057|kunststoffummantelt, Ring 25 m",
     "Kupferrohr nach DIN EN 1057, Außendurchmesser x Wandstärke {S} mm.|"
     "Für Trinkwasser-, Heizungs- und Gasinstallationen.|"
     "Innenoberfläche blank und frei von schädlichen Rückständen.|"
     "Enden mit Schutzkappen verschlossen, Lieferzustand {X}.|"
     "Mindestbiegeradius bei weichen Rohren 3,5 x Außendurchmesser."},
    {0, "Lötfitting", "Lötfittings", "Kupfer-Lötbogen 90° {S} mm", ucPiece, 1, 60, 2900, "CU-BOGEN",
     "12|15|18|22|28|35|42|54|64|76,1",
     "Innen/Innen|Innen/Außen|für Weich- und Hartlötung|kurze Ausführung|",
     "Kupfer-Lötfitting, Bogen 90°, Anschluss {S} mm.|Für Kapillarlötung nach DIN EN 1254-1.|"
     "Werkstoff: Kupfer Cu-DHP, Ausführung {X}."},
    {0, "Übergangsstück", "Übergangsstücke", "Übergangsstück {S}", ucPiece, 1, 190, 3800,
     "UEBERGANG",
     "15 mm x 1/2\" AG|15 mm x 1/2\" IG|18 mm x 1/2\" AG|22 mm x 3/4\" AG|22 mm x 3/4\" IG|"
     "28 mm x 1\" AG|35 mm x 1 1/4\" AG",
     "Rotguss|Messing|",
     "Übergangsstück von Lötanschluss auf Gewinde, {S}.|Gewinde nach DIN EN 10226-1.|"
     "Werkstoff Rotguss, entzinkungsbeständig."},
    {1, "Press-T-Stück", "Press-T-Stücke", "Press-T-Stück {S}", ucPiece, 1, 450, 18900, "PRESS-T",
     "12 mm|15 mm|18 mm|22 mm|28 mm|35 mm|42 mm|54 mm|76,1 mm|88,9 mm|108 mm",
     "Edelstahl, mit Sicherheitskontur|Kupfer, mit EPDM-Dichtring|C-Stahl außen verzinkt|"
     "Rotguss, Gas-Ausführung",
     "Pressfitting T-Stück gleichschenklig, Anschluss {S}.|"
     "Sicherheitskontur: unverpresst sichtbar undicht.|"
     "Dichtring aus EPDM für Trinkwasser und Heizung.|Verpressung mit Pressbacken der Kontur M.|"
     "Ausführung: {X}."},
    {1, "Pressmuffe", "Pressmuffen", "Pressmuffe {S}", ucPiece, 1, 300, 9900, "PRESS-MU",
     "12 mm|15 mm|18 mm|22 mm|28 mm|35 mm|42 mm|54 mm|76,1 mm",
     "Edelstahl|Kupfer|C-Stahl außen verzinkt|als Schiebemuffe",
     "Pressmuffe, beidseitig Pressanschluss {S}.|"
     "Mit Rohranschlag, für Reparaturen auch als Schiebemuffe lieferbar.|"
     "Betriebsdruck max. 16 bar, Temperatur bis 110 °C."},
    {1, "Pressbogen", "Pressbögen", "Pressbogen 90° {S}", ucPiece, 1, 390, 14900, "PRESS-BO",
     "12 mm|15 mm|18 mm|22 mm|28 mm|35 mm|42 mm|54 mm", "Edelstahl|Kupfer|C-Stahl|Innen/Außen",
     "Pressbogen 90°, Anschluss {S}.|Enger Biegeradius für platzsparende Installation.|"
     "Werkstoff und Dichtring siehe Ausführung: {X}."},
    {2, "Gewinderohr", "Gewinderohre", "Gewinderohr {S}", ucMeter, 1, 420, 4800, "STAHLROHR",
     "3/8\"|1/2\"|3/4\"|1\"|1 1/4\"|1 1/2\"|2\"|2 1/2\"|3\"",
     "schwarz, 6 m|verzinkt, 6 m|mittelschwer, nahtlos|geschweißt, mit Muffe",
     "Stahlrohr mittelschwer nach DIN EN 10255, Nennweite {S}.|Beidseitig Gewinde mit Muffe.|"
     "Oberfläche: {X}."},
    {2, "Temperguss-Muffe", "Tempergussfittings", "Temperguss-Muffe Nr. 270 {S}", ucPiece, 1, 55,
     1900, "TG-MUFFE", "1/4\"|3/8\"|1/2\"|3/4\"|1\"|1 1/4\"|1 1/2\"|2\"", "verzinkt|schwarz",
     "Tempergussfitting nach DIN EN 10242, Muffe {S}.|Gewinde zylindrisch nach ISO 228.|"
     "Oberfläche {X}, für alle Gewindedichtmittel geeignet."},
    {3, "Verbundrohr", "Verbundrohre", "Mehrschichtverbundrohr {S} mm", ucMeter, 1, 110, 2600,
     "MSVR", "14x2|16x2|18x2|20x2|26x3|32x3|40x3,5|50x4|63x4,5",
     "Ring 100 m|Ring 200 m|Stange 5 m|vorisoliert 6 mm, Ring 50 m|vorisoliert 10 mm, Ring 50 m",
     "Mehrschichtverbundrohr PE-RT/AL/PE-RT, Abmessung {S} mm.|"
     "Sauerstoffdicht, formstabil und leicht zu biegen.|Lieferform {X}.|"
     "Für Trinkwasser- und Heizungsinstallationen geeignet."},
    {3, "PE-Xa-Rohr", "PE-X-Rohre", "PE-Xa Heizungsrohr {S} mm", ucMeter, 1, 70, 690, "PEXA",
     "14x2|16x2|17x2|20x2|25x2,3|32x2,9",
     "mit Sauerstoffsperre, Ring 240 m|mit Sauerstoffsperre, Ring 120 m|Ring 600 m|",
     "Vernetztes Polyethylenrohr für Flächenheizungen, {S} mm.|"
     "Mit Sauerstoffdiffusionssperre nach DIN 4726.|Temperaturbeständig bis 95 °C bei 6 bar."},
    {4, "HT-Rohr", "HT-Rohre", "HT-Rohr DN {S}", ucPiece, 1, 95, 2800, "HT-ROHR",
     "32|40|50|70|75|90|110|125|160",
     "Länge 150 mm|Länge 250 mm|Länge 500 mm|Länge 1000 mm|Länge 2000 mm|Länge 3000 mm",
     "Hausabflussrohr aus PP, Nennweite DN {S}, {X}.|"
     "Mit Steckmuffe und werkseitig eingelegtem Dichtring.|Heißwasserbeständig bis 95 °C.|"
     "Farbe grau, schwer entflammbar."},
    {4, "KG-Bogen", "KG-Formteile", "KG-Bogen DN {S}", ucPiece, 1, 190, 6400, "KG-BOGEN",
     "110 15°|110 30°|110 45°|110 87°|125 45°|160 15°|160 45°|200 45°|250 45°",
     "orange-braun, PVC-U|mit Lippendichtung|",
     "Kanalgrundrohr-Bogen DN {S}, PVC-U.|Für erdverlegte Abwasserleitungen nach DIN EN 1401.|"
     "Lippendichtring eingelegt, Farbe orange-braun."},
    {5, "Waschtischarmatur", "Waschtischarmaturen", "Waschtisch-Einhebelmischer {S}", ucPiece, 1,
     4900, 38900, "WT-MISCHER",
     "Ausladung 100 mm|Ausladung 120 mm|Ausladung 150 mm|Ausladung 180 mm|hoher Auslauf|"
     "mit Zugstange|Niederdruck",
     "verchromt|Edelstahl-Optik|schwarz matt|weiß matt",
     "Einhebel-Waschtischmischer, {S}.|Keramikkartusche 35 mm mit Temperaturbegrenzung.|"
     "Strahlregler mit Durchflussbegrenzung 5 l/min.|"
     "Flexible Anschlussschläuche 3/8\", Oberfläche {X}."},
    {5, "Küchenarmatur", "Küchenarmaturen", "Spültisch-Einhebelmischer {S}", ucPiece, 1, 6900,
     49900, "SP-MISCHER",
     "Schwenkauslauf 210 mm|Schwenkauslauf 240 mm|mit ausziehbarer Brause|Niederdruck|"
     "Vorfenstermontage",
     "verchromt|Edelstahl gebürstet|schwarz matt",
     "Spültischarmatur mit Einhebelbedienung, {S}.|Schwenkbereich 360°, Oberfläche {X}.|"
     "Montage auf Spüle oder Arbeitsplatte, Befestigungsset enthalten."},
    {5, "Brausethermostat", "Thermostatarmaturen", "Thermostat-Brausebatterie {S}", ucPiece, 1,
     9900, 59900, "THERMOSTAT",
     "Aufputz DN 15|Aufputz 1/2\"|mit Umstellung|mit Ablage|Unterputz-Fertigmontageset",
     "verchromt|Chrom/Weiß",
     "Thermostatische Brausebatterie, {S}.|Verbrühschutz mit Sicherheitssperre bei 38 °C.|"
     "Rückflussverhinderer in den Anschlüssen, Oberfläche {X}."},
    {6, "Kugelhahn", "Kugelhähne", "Kugelhahn DN {S}", ucPiece, 1, 390, 24900, "KUGELHAHN",
     "8|10|15|20|25|32|40|50|65|80",
     "Messing vernickelt, IG/IG|mit Flügelgriff rot, IG/AG|mit Entleerung|Vollflansch PN 16|"
     "Gas, HTB-geprüft",
     "Kugelhahn aus Messing, Nennweite DN {S}.|"
     "Voller Durchgang, wartungsfreie Spindelabdichtung mit O-Ringen.|Ausführung {X}.|"
     "Betriebsdruck max. 25 bar, Temperatur -20 bis +120 °C."},
    {6, "Schrägsitzventil", "Ventile", "Schrägsitzventil DN {S}", ucPiece, 1, 1900, 18900,
     "SCHRAEGSITZ", "15|20|25|32|40|50", "Rotguss, PN 16|mit Entleerung|mit Rückflussverhinderer|",
     "Freistromventil in Schrägsitzausführung, DN {S}.|Gehäuse aus Rotguss, Oberteil steigend.|"
     "Für Trinkwasser nach DIN EN 13828."},
    {6, "Rückflussverhinderer", "Rückflussverhinderer", "Rückflussverhinderer DN {S}", ucPiece, 1,
     290, 8900, "RV", "10|15|20|25|32|40|50",
     "Messing, federbelastet|mit Prüfstopfen|Einbaupatrone|",
     "Rückflussverhinderer, Anschluss DN {S}.|Federbelastet, beliebige Einbaulage.|"
     "Ausführung {X}."},
    {6, "Sicherheitsventil", "Sicherheitsventile", "Sicherheitsventil {S}", ucPiece, 1, 890, 6900,
     "SI-VENTIL",
     "1/2\" 2,5 bar|1/2\" 3 bar|3/4\" 3 bar|1/2\" 6 bar|3/4\" 6 bar|1\" 6 bar|1/2\" 10 bar",
     "Heizung|Trinkwasser|Solar, bis 160 °C",
     "Membran-Sicherheitsventil {S}.|Für geschlossene Anlagen nach DIN EN 12828.|"
     "Einsatzbereich: {X}."},
    {7, "Wand-WC", "WC-Keramik", "Wand-WC Tiefspüler {S}", ucPiece, 1, 8900, 69900, "WAND-WC",
     "spülrandlos|mit Spülrand|kurz, Ausladung 48 cm|Ausladung 53 cm|Ausladung 56 cm|"
     "erhöht, 46 cm",
     "weiß|weiß mit Beschichtung|grau|schwarz matt",
     "Wandhängendes Tiefspül-WC, {S}.|Verdeckte Befestigung, Spülwassermenge 4,5/3 l.|"
     "Farbe {X}, Sitz gesondert bestellen."},
    {7, "Waschtisch", "Waschtische", "Waschtisch {S}", ucPiece, 1, 4500, 59900, "WASCHTISCH",
     "45 x 35 cm|50 x 40 cm|55 x 44 cm|60 x 48 cm|65 x 50 cm|80 x 48 cm|100 x 48 cm|120 x 48 cm",
     "mit Hahnloch und Überlauf|ohne Hahnloch|unterbaufähig|Möbelwaschtisch|",
     "Waschtisch aus Sanitärkeramik, Größe {S}.|Ausführung {X}.|"
     "Befestigung mit Stockschrauben M10, nicht im Lieferumfang."},
    {8, "Betätigungsplatte", "Betätigungsplatten", "Betätigungsplatte {S}", ucPiece, 1, 2900, 39900,
     "BETPLATTE",
     "für 2-Mengen-Spülung|für Spül-Stopp|berührungslos, Batterie|berührungslos, 230 V|"
     "Kunststoff, flächenbündig",
     "weiß|verchromt glänzend|Edelstahl gebürstet|schwarz matt",
     "Betätigungsplatte für Unterputz-Spülkasten, {S}.|Oberfläche {X}, schlag- und kratzfest.|"
     "Einbau frontal, passend für Bauhöhe 112 cm."},
    {8, "WC-Montageelement", "Vorwandelemente", "WC-Montageelement {S}", ucPiece, 1, 14900, 49900,
     "VORWAND", "Bauhöhe 112 cm|Bauhöhe 98 cm|Bauhöhe 82 cm|für Eckmontage|barrierefrei",
     "mit UP-Spülkasten 12 cm|für Trockenbau|für Massivbau",
     "Montageelement für Wand-WC, {S}.|"
     "Mit Unterputz-Spülkasten, Anschlussbogen DN 90 und Schallschutz-Set.|"
     "Höhenverstellbare Füße 0-200 mm, {X}."},
    {9, "Handbrause", "Handbrausen", "Handbrause {S}", ucPiece, 1, 990, 12900, "HANDBRAUSE",
     "Ø 100 mm|Ø 110 mm|Ø 120 mm|3 Strahlarten|Eco, 6 l/min|Stabbrause",
     "verchromt|weiß/chrom|schwarz matt",
     "Handbrause {S}, Oberfläche {X}.|Kalkschutz durch Silikon-Noppen.|"
     "Anschluss 1/2\" für alle handelsüblichen Brauseschläuche."},
    {9, "Brauseschlauch", "Brauseschläuche", "Brauseschlauch {S}", ucPiece, 1, 690, 5900,
     "BRSCHLAUCH", "1250 mm|1600 mm|1750 mm|2000 mm",
     "Metall verchromt|Kunststoff silber|mit Knickschutz|",
     "Brauseschlauch, Länge {S}, {X}.|Anschlüsse 1/2\" x 1/2\", konisch.|"
     "Zugfest bis 50 kg, drehbare Mutter."},
    {9, "Duschrinne", "Duschrinnen", "Duschrinne Länge {S}", ucPiece, 1, 14900, 69900, "DUSCHRINNE",
     "700 mm|800 mm|900 mm|1000 mm|1200 mm", "Edelstahl gebürstet|befliesbar|mit Designrost",
     "Duschrinne für bodengleiche Duschen, Länge {S}.|"
     "Ablaufleistung 0,8 l/s, Sperrwasserhöhe 50 mm.|Abdeckung {X}, mit Dichtmanschette."},
    {10, "Flachheizkörper", "Flachheizkörper", "Flachheizkörper Typ {S} mm", ucPiece, 1, 6900,
     59900, "FLACHHK",
     "11 300x600|11 500x800|21 600x1000|22 300x1200|22 500x1400|22 600x1000|22 600x1600|"
     "22 900x800|33 600x1200|33 900x1000",
     "Kompakt, weiß RAL 9016|Ventil-Kompakt, Mittenanschluss|Planfront, weiß|",
     "Flachheizkörper Typ {S} mm (Typ, Höhe x Länge).|Pulverbeschichtet, weiß RAL 9016.|"
     "Mit Befestigungsset, Entlüftungsstopfen und Blindstopfen.|"
     "Wärmeleistung nach DIN EN 442 bei 75/65/20 °C."},
    {10, "Badheizkörper", "Badheizkörper", "Badheizkörper {S}", ucPiece, 1, 11900, 69900, "BADHK",
     "775 x 500 mm|1175 x 500 mm|1175 x 600 mm|1500 x 600 mm|1775 x 600 mm|1775 x 750 mm",
     "weiß|verchromt|anthrazit|mit Heizstab 600 W",
     "Badheizkörper mit geraden Rohren, Größe {S}.|Ausführung {X}.|"
     "Anschluss 1/2\" Innengewinde, Mittenanschluss 50 mm."},
    {11, "Thermostatkopf", "Thermostatköpfe", "Thermostatkopf {S}", ucPiece, 1, 890, 4900,
     "THERMOKOPF",
     "M30 x 1,5|mit Nullstellung|mit Fernfühler 2 m|Behördenmodell|Flüssigkeitsfühler",
     "weiß|chrom|",
     "Thermostatkopf mit Flüssigkeitsfühler, {S}.|Regelbereich 6 bis 28 °C, Frostschutz.|"
     "Farbe {X}, Begrenzung und Blockierung möglich."},
    {11, "Raumthermostat", "Raumthermostate", "Raumthermostat {S}", ucPiece, 1, 1900, 15900,
     "RAUMTHERMO",
     "Aufputz 230 V|Unterputz 230 V|Funk, Batterie|digital mit Wochenprogramm|24 V, Öffner",
     "reinweiß|anthrazit",
     "Raumtemperaturregler, {S}.|Temperaturbereich 5 bis 30 °C.|Gehäuse aus Kunststoff, {X}."},
    {12, "Umwälzpumpe", "Heizungspumpen", "Hocheffizienzpumpe {S}", ucPiece, 1, 14900, 59900,
     "HE-PUMPE", "25-40 180 mm|25-60 180 mm|25-80 180 mm|32-60 180 mm|15-40 130 mm|25-60 130 mm",
     "mit Wärmedämmschale|230 V, mit Stecker|mit Zeitschaltuhr|",
     "Nassläufer-Hocheffizienzpumpe {S}.|Energieeffizienzindex EEI kleiner 0,20.|"
     "Elektronische Differenzdruckregelung, {X}."},
    {12, "Tauchpumpe", "Tauchpumpen", "Tauchpumpe {S}", ucPiece, 1, 8900, 49900, "TAUCHPUMPE",
     "Fördermenge 8 m³/h|Fördermenge 12 m³/h|Fördermenge 16 m³/h|mit Schwimmerschalter",
     "Schmutzwasser|Klarwasser|Edelstahlgehäuse",
     "Tauchpumpe {S}, Ausführung {X}.|Korngröße bis 30 mm, Kabel 10 m.|"
     "Thermischer Motorschutz, Anschluss 1 1/4\"."},
    {13, "Rohrisolierung", "Dämmschläuche", "Rohrisolierung {S} mm", ucMeter, 1, 90, 1900,
     "ISOLIERUNG", "15x9|18x9|22x13|28x13|35x20|42x20|54x25|64x30",
     "PE, Länge 2 m|Kautschuk, selbstklebend|Mineralwolle, alukaschiert|",
     "Dämmschlauch für Rohrleitungen, Innendurchmesser x Dämmdicke {S} mm.|Material {X}.|"
     "Wärmeleitfähigkeit 0,040 W/(m·K) bei 40 °C."},
    {14, "Rohrschelle", "Rohrschellen", "Rohrschelle {S} mm", ucPiece, 1, 45, 690, "ROHRSCHELLE",
     "12-15|15-19|20-23|25-28|32-35|40-43|48-51|53-58|60-64|75-80",
     "mit Schallschutzeinlage, M8|Schnellverschluss, M8/M10|verzinkt, ohne Einlage|Edelstahl A2",
     "Rohrschelle zweiteilig, Spannbereich {S} mm.|Ausführung {X}.|"
     "Anschlussmutter M8 oder M10, Schallschutz nach DIN 4109."},
    {14, "Gewindestange", "Gewindestangen", "Gewindestange {S}", ucPiece, 1, 90, 1900, "GEWSTANGE",
     "M6 x 1000 mm|M8 x 1000 mm|M10 x 1000 mm|M12 x 1000 mm|M16 x 1000 mm|M8 x 2000 mm|"
     "M10 x 2000 mm",
     "verzinkt, DIN 976|Edelstahl A2|Edelstahl A4|",
     "Gewindestange {S}, {X}.|Festigkeitsklasse 4.8, metrisches ISO-Regelgewinde."},
    {15, "Sechskantschraube", "Schrauben", "Sechskantschraube DIN 933 {S}", ucPiece, 100, 390, 8900,
     "SK-SCHRAUBE", "M6x20|M6x30|M8x20|M8x30|M8x40|M10x30|M10x50|M12x40|M12x60|M16x80",
     "8.8 galvanisch verzinkt|Edelstahl A2|Edelstahl A4|10.9 blank",
     "Sechskantschraube mit Gewinde bis Kopf, {S}.|Werkstoff: {X}.|Preis je 100 Stück."},
    {15, "Spanplattenschraube", "Holzschrauben", "Spanplattenschraube {S} mm", ucPiece, 100, 190,
     2900, "SPAN-SCHRAUBE", "3,5x30|4x40|4x50|4,5x60|5x60|5x80|6x100|6x120",
     "Senkkopf, TX20, verzinkt|Teilgewinde, gelb verzinkt|Edelstahl A2",
     "Spanplattenschraube mit Senkkopf, {S} mm.|Ausführung {X}.|"
     "Schneidspitze für schnelles Einschrauben ohne Vorbohren."},
    {15, "Unterlegscheibe", "Scheiben", "Unterlegscheibe DIN 125 {S}", ucPiece, 1000, 290, 6900,
     "U-SCHEIBE", "M4|M5|M6|M8|M10|M12|M16|M20", "verzinkt|Edelstahl A2|",
     "Unterlegscheibe Form A für {S}.|Werkstoff {X}.|Preis je 1000 Stück."},
    {16, "Spreizdübel", "Dübel", "Spreizdübel {S} mm", ucPiece, 100, 190, 3900, "DUEBEL",
     "5x25|6x30|8x40|10x50|12x60|14x70", "Nylon|mit Kragen|Universaldübel",
     "Spreizdübel aus Polyamid, Größe {S} mm.|Für Beton, Vollstein und Lochstein.|Ausführung {X}."},
    {16, "Injektionsmörtel", "Verbundmörtel", "Injektionsmörtel {S}", ucPiece, 1, 1290, 5900,
     "INJEKTION", "300 ml|345 ml|410 ml|825 ml", "Vinylester, styrolfrei|Epoxid, für Beton|",
     "Injektionsmörtel in der Kartusche, Inhalt {S}.|Typ {X}.|"
     "Mit Statikmischer, Verarbeitungstemperatur -5 bis +40 °C."},
    {17, "Mantelleitung", "Installationsleitungen", "Mantelleitung NYM-J {S} mm²", ucMeter, 100,
     4900, 149000, "NYM-J", "3x1,5|5x1,5|3x2,5|5x2,5|5x4|5x6|5x10|7x1,5|4x16",
     "grau, Ring 50 m|grau, Trommel 500 m|Ring 100 m",
     "Kunststoff-Mantelleitung NYM-J {S} mm², {X}.|Kupferleiter eindrähtig, PVC-Aderisolierung.|"
     "Für feste Verlegung in trockenen, feuchten und nassen Räumen.|Preis je 100 m."},
    {17, "Steuerleitung", "Steuerleitungen", "Steuerleitung {S} mm²", ucMeter, 100, 5900, 89000,
     "STEUERLTG", "3G0,75|4G0,75|5G1|7G1|12G1|18G1,5|25G1,5",
     "PVC, grau|ölbeständig, schwarz|geschirmt, transparent",
     "Flexible Steuerleitung {S} mm², {X}.|"
     "Adern schwarz mit weißen Ziffern, grün-gelber Schutzleiter.|Nennspannung 300/500 V."},
    {17, "Erdkabel", "Erdkabel", "Erdkabel NYY-J {S} mm²", ucMeter, 100, 7900, 189000, "NYY-J",
     "3x1,5|5x1,5|3x2,5|5x2,5|5x4|5x6|5x10|5x16", "schwarz, Ring 50 m|Trommel 500 m|",
     "Kabel NYY-J {S} mm² für Verlegung in Erde, in Wasser und im Freien.|"
     "Massiver Kupferleiter, PVC-Mantel schwarz.|Lieferform {X}."},
    {18, "Hohlwanddose", "Installationsdosen", "Hohlwanddose {S}", ucPiece, 1, 30, 490, "HW-DOSE",
     "Ø 68 mm, Tiefe 45 mm|Ø 68 mm, Tiefe 61 mm|Doppeldose|Elektronikdose|luftdicht",
     "halogenfrei|mit Dichtmembran|",
     "Hohlwand-Geräteverbindungsdose {S}.|Für Wandstärken von 7 bis 40 mm, {X}.|"
     "Mit Geräteschraubenaufnahme und Leitungseinführungen."},
    {18, "Isolierrohr", "Elektroinstallationsrohre", "Isolierrohr flexibel {S}", ucMeter, 100, 1900,
     12900, "WELLROHR", "M16|M20|M25|M32|M40|M50",
     "grau, Ring 50 m|schwarz, UV-beständig|halogenfrei, Ring 25 m",
     "Flexibles Elektroinstallationsrohr {S}, {X}.|Druckfestigkeit 320 N, gewellt.|"
     "Preis je 100 m."},
    {19, "Steckdose", "Steckdosen", "Schutzkontakt-Steckdose {S}", ucPiece, 1, 390, 5900, "SCHUKO",
     "Einsatz mit Abdeckung|mit Klappdeckel|erhöhter Berührungsschutz|2-fach|3-fach|"
     "mit USB-Ladegerät",
     "reinweiß glänzend|aluminium matt|anthrazit|Edelstahl",
     "Schutzkontakt-Steckdose {S}, Farbe {X}.|Schraubklemmen, Krallenbefestigung.|"
     "Für Unterputzdosen nach DIN 49073."},
    {19, "Wippschalter", "Schalter", "Wippschalter {S}", ucPiece, 1, 490, 3900, "SCHALTER",
     "Aus/Wechsel|Serie|Kreuz|Taster|mit Kontrolllicht|Jalousie", "reinweiß|aluminium|schwarz matt",
     "Wippschalter {S}, 10 AX 250 V.|Farbe {X}, inklusive Wippe und Rahmen.|"
     "Steckklemmen für Leiter 1,5 bis 2,5 mm²."},
    {20, "Leitungsschutzschalter", "Leitungsschutzschalter", "Leitungsschutzschalter {S}", ucPiece,
     1, 290, 6900, "LS-SCHALTER",
     "B6 1-polig|B10 1-polig|B13 1-polig|B16 1-polig|C16 1-polig|B16 3-polig|B20 1-polig|"
     "C32 3-polig",
     "6 kA, 1 TE|10 kA|mit Hilfskontakt",
     "Leitungsschutzschalter {S}, Schaltvermögen {X}.|Für Hutschiene 35 mm nach DIN EN 60715.|"
     "Anschlussquerschnitt bis 25 mm²."},
    {20, "Fehlerstromschutzschalter", "FI-Schutzschalter", "FI-Schutzschalter {S}", ucPiece, 1,
     2900, 39900, "FI-SCHALTER",
     "25A 30mA 2-polig|40A 30mA 2-polig|40A 30mA 4-polig|63A 30mA 4-polig|40A 300mA 4-polig",
     "Typ A|Typ F|Typ B, allstromsensitiv",
     "Fehlerstrom-Schutzschalter {S}, {X}.|Prüftaste und Schaltstellungsanzeige.|"
     "Bemessungsspannung 230/400 V."},
    {20, "Kleinverteiler", "Verteiler", "Kleinverteiler {S}", ucPiece, 1, 1900, 17900, "VERTEILER",
     "1-reihig, 12 TE|2-reihig, 24 TE|3-reihig, 36 TE|4-reihig, 48 TE",
     "Aufputz, IP65|Unterputz, mit Tür|Hohlwand",
     "Kleinverteiler {S}, {X}.|Gehäuse aus Kunststoff, Tür transparent.|"
     "Mit N- und PE-Klemmen, Hutschienen vormontiert."},
    {21, "LED-Einbauleuchte", "Einbauleuchten", "LED-Einbauleuchte {S}", ucPiece, 1, 890, 8900,
     "LED-EINBAU", "Ø 68 mm, 5 W|Ø 85 mm, 7 W|Ø 120 mm, 12 W|Ø 170 mm, 18 W|Ø 220 mm, 24 W",
     "warmweiß 3000 K|neutralweiß 4000 K|dimmbar, 2700 K",
     "LED-Einbauleuchte {S}, Lichtfarbe {X}.|Farbwiedergabe Ra größer 80, Lebensdauer 30000 h.|"
     "Einbautiefe 30 mm, mit externem Treiber."},
    {21, "LED-Feuchtraumleuchte", "Feuchtraumleuchten", "LED-Feuchtraumleuchte {S}", ucPiece, 1,
     2900, 12900, "LED-FR", "Länge 660 mm, 18 W|Länge 1270 mm, 36 W|Länge 1570 mm, 48 W",
     "IP65, 4000 K|mit Notlichtmodul|Durchgangsverdrahtung",
     "Feuchtraum-Wannenleuchte mit LED-Modul, {S}.|Schutzart IP65, Gehäuse aus Polycarbonat.|"
     "Ausführung {X}."},
    {22, "Verbindungsklemme", "Verbindungsklemmen", "Verbindungsklemme {S}", ucPiece, 100, 1290,
     6900, "VK-KLEMME",
     "2-polig 0,2-4 mm²|3-polig 0,2-4 mm²|5-polig 0,2-4 mm²|2-polig 0,5-6 mm²|3-polig 0,5-6 mm²",
     "mit Betätigungshebel|Steckklemme, transparent",
     "Verbindungsklemme {S}, {X}.|Für ein-, mehr- und feindrähtige Leiter.|Preis je 100 Stück."},
    {22, "Reihenklemme", "Reihenklemmen", "Reihenklemme {S}", ucPiece, 1, 49, 890, "REIHENKL",
     "2,5 mm²|4 mm²|6 mm²|10 mm²|16 mm²|35 mm²", "grau|blau|grün-gelb, Schutzleiter",
     "Durchgangsreihenklemme {S}, Farbe {X}.|Zugfederanschluss, für Tragschiene TS 35."},
    {23, "Wickelfalzrohr", "Lüftungsrohre", "Wickelfalzrohr DN {S}", ucPiece, 1, 590, 4900, "WFR",
     "80|100|125|150|160|200|250|315", "verzinkt, Länge 3 m|Länge 1 m|Länge 0,5 m",
     "Wickelfalzrohr aus verzinktem Stahlblech, DN {S}, {X}.|"
     "Dichtheitsklasse D nach DIN EN 12237."},
    {23, "Kleinraumventilator", "Ventilatoren", "Kleinraumventilator {S}", ucPiece, 1, 2900, 19900,
     "VENTILATOR", "DN 100, 90 m³/h|DN 100, mit Nachlauf|DN 125, Feuchtesteuerung|DN 150, 260 m³/h",
     "weiß|mit Rückstauklappe|",
     "Kleinraumventilator {S}.|Kugelgelagerter Motor mit leisem Lauf.|"
     "Ausführung {X}, Schutzart IPX4."},
    {24, "Rohrabschneider", "Rohrwerkzeuge", "Rohrabschneider {S}", ucPiece, 1, 990, 6900,
     "ROHRABSCHN", "3-30 mm|6-35 mm|6-67 mm|10-60 mm", "für Kupferrohr|für Edelstahl|Mini",
     "Rohrabschneider, Schneidbereich {S}.|Ausführung {X}, mit Ersatzschneidrad im Griff."},
    {24, "Maulschlüssel", "Schlüssel", "Doppelmaulschlüssel {S}", ucPiece, 1, 290, 2900, "MAULSCHL",
     "SW 8x10|SW 10x13|SW 13x17|SW 17x19|SW 19x22|SW 24x27|SW 30x32", "Chrom-Vanadium, verchromt|",
     "Doppelmaulschlüssel {S}, Chrom-Vanadium-Stahl.|Schlüsselweite nach DIN 3110."},
    {24, "Bit-Satz", "Bit-Sortimente", "Bit-Satz {S}", ucSet, 1, 890, 5900, "BITSATZ",
     "32-teilig|40-teilig|TX 10-40, 7-teilig|PH/PZ, 10-teilig", "in Kassette|mit Magnethalter",
     "Bit-Satz {S}, {X}.|Bits aus S2-Werkzeugstahl, gehärtet."},
    {24, "Arbeitshandschuhe", "Arbeitsschutz", "Arbeitshandschuhe {S}", ucPair, 1, 190, 1490,
     "HANDSCHUH", "Größe 8|Größe 9|Größe 10|Größe 11", "Nitril beschichtet|Leder|schnittfest",
     "Arbeitshandschuhe {S}, {X}.|Preis je Paar."},
    {25, "Flachdichtung", "Flachdichtungen", "Flachdichtung {S}", ucPiece, 100, 290, 2900,
     "FLACHDICHT", "3/8\"|1/2\"|3/4\"|1\"|1 1/4\"|1 1/2\"|2\"", "Faserstoff, asbestfrei|EPDM|Fiber",
     "Flachdichtung für Verschraubungen {S}.|Werkstoff {X}.|Preis je 100 Stück."},
    {25, "Gewindedichtfaden", "Gewindedichtmittel", "Gewindedichtfaden {S}", ucRoll, 1, 690, 2900,
     "DICHTFADEN", "50 m|80 m|160 m", "für Metall- und Kunststoffgewinde|mit Gaszulassung",
     "Gewindedichtfaden, Rolle {S}.|Sofort druckbelastbar, {X}."},
    {25, "Sanitär-Silikon", "Dichtstoffe", "Sanitär-Silikon {S}", ucPiece, 1, 490, 1290, "SILIKON",
     "310 ml|300 ml", "transparent|weiß|manhattan|grau|jasmin|bahamabeige",
     "Sanitär-Silikon, Kartusche {S}, Farbe {X}.|Schimmelhemmend und dauerelastisch.|"
     "Hautbildung nach ca. 10 Minuten."},
    {25, "Weichlot", "Lote", "Weichlot {S}", ucKilo, 1, 3900, 14900, "WEICHLOT",
     "Ø 2 mm, Spule 250 g|Ø 2 mm, Spule 1 kg|Ø 3 mm, Spule 250 g|Ø 3 mm, Spule 1 kg",
     "Sn97Cu3|Sn96Ag4",
     "Weichlot {X} für Kupferrohr-Installationen, {S}.|Bleifrei, für Trinkwasser geeignet.|"
     "Preis je kg."},
    {26, "Gassteckdose", "Gassteckdosen", "Gassteckdose {S}", ucPiece, 1, 2900, 9900, "GASSTECKD",
     "Aufputz 1/2\"|Unterputz 1/2\"|Winkel 3/4\"",
     "mit thermischer Absperreinrichtung|Messing vernickelt",
     "Gas-Sicherheitssteckdose {S}.|Ausführung {X}.|"
     "Nur von zugelassenen Fachbetrieben zu installieren."},
    {26, "Gasströmungswächter", "Gasströmungswächter", "Gasströmungswächter {S}", ucPiece, 1, 1490,
     6900, "GSW", "GS 2,5|GS 4|GS 6|GS 10|GS 16", "Typ K, Rp 1/2\"|Typ M|Einbau in Kupferrohr",
     "Gasströmungswächter {S}, {X}.|Schließt bei unzulässig hohem Durchfluss selbsttätig."},
    {27, "Durchlauferhitzer", "Durchlauferhitzer", "Elektro-Durchlauferhitzer {S}", ucPiece, 1,
     24900, 79900, "DURCHLAUF", "18 kW|21 kW|24 kW|27 kW|11 kW, 400 V",
     "elektronisch geregelt|hydraulisch|mit Fernbedienung",
     "Elektronischer Durchlauferhitzer {S}, 400 V.|Temperaturwahl 30 bis 60 °C, {X}.|"
     "Für Über- und Untertischmontage."},
    {27, "Warmwasserspeicher", "Speicher", "Warmwasserspeicher {S}", ucPiece, 1, 49900, 289000,
     "SPEICHER", "150 l|200 l|300 l|400 l|500 l|750 l",
     "emailliert, mit Magnesiumanode|Edelstahl|mit 2 Wärmetauschern",
     "Warmwasserspeicher, Nenninhalt {S}.|Ausführung {X}.|"
     "Wärmedämmung aus PU-Hartschaum, Verkleidung weiß."},
    {28, "Solar-Wellrohr", "Solarleitungen", "Solar-Edelstahlwellrohr DN {S}", ucMeter, 1, 1290,
     4900, "SOLARROHR", "16|20|25", "isoliert, Ring 15 m|Doppelrohr mit Fühlerkabel, Ring 25 m",
     "Edelstahlwellrohr DN {S} für Solarkreise, {X}.|"
     "Dämmung UV- und temperaturbeständig bis 150 °C."},
    {28, "Solarflüssigkeit", "Wärmeträger", "Solarflüssigkeit {S}", ucPiece, 1, 2900, 12900,
     "SOLARFL", "10 l|20 l|25 l", "Fertigmischung bis -28 °C|Konzentrat",
     "Wärmeträgerflüssigkeit für Solaranlagen, Gebinde {S}.|"
     "Ausführung {X}, auf Basis Propylenglykol."},
    {29, "Kartusche", "Kartuschen", "Ersatzkartusche {S}", ucPiece, 1, 1290, 4900, "KARTUSCHE",
     "35 mm|40 mm|46 mm|Ø 40 mm, Niederdruck",
     "für Einhebelmischer|Keramik, mit Temperaturbegrenzung",
     "Keramik-Steuerkartusche {S}, {X}.|Passend für gängige Einhebelmischer."},
    {29, "O-Ring", "O-Ringe", "O-Ring {S} mm", ucPiece, 100, 190, 1900, "O-RING",
     "10x2|12x2|14x2,5|17x2,5|20x3|25x3|32x3,5", "EPDM 70 Shore|NBR|FKM, hochtemperaturbeständig",
     "O-Ring {S} mm, Werkstoff {X}.|Preis je 100 Stück."},
    {29, "Geruchverschluss", "Siphons", "Röhrengeruchverschluss {S}", ucPiece, 1, 690, 6900,
     "SIPHON", "DN 32|DN 40|DN 40/50|Raumsparsiphon DN 40", "Kunststoff weiß|Messing verchromt",
     "Geruchverschluss {S}, {X}.|Mit Wandrohr und Rosette, Tauchrohr höhenverstellbar."},
};
// Taken with std::size, so adding or removing a row changes it without further edits. Valid
// template indices are 0 to kTemplateCount - 1.
inline constexpr uint32_t kTemplateCount = uint32_t(std::size(kTemplates));

/// General sentences, added to long texts and shared text blocks.
inline constexpr const char* kGeneric[] = {
    "Lieferung einzeln verpackt mit Montageanleitung.",
    "Montage nur durch einen zugelassenen Fachbetrieb.",
    "Geeignet für Trinkwasser- und Heizungsinstallationen.",
    "Die Verarbeitungshinweise des Herstellers sind zu beachten.",
    "Technische Änderungen und Irrtümer vorbehalten.",
    "Abbildung kann vom Original abweichen.",
    "Zubehör ist gesondert zu bestellen.",
    "Frostfrei lagern und vor direkter Sonneneinstrahlung schützen.",
    "Für den Einsatz in Wohn- und Gewerbebauten.",
    "Wartungsfrei, korrosionsbeständig und langlebig.",
    "Einfache Montage durch vormontierte Bauteile.",
    "Mit integrierter Dichtung, sofort einbaufertig.",
    "Bei Bestellung bitte Länge und Größe angeben.",
    "Farbe und Oberfläche gemäß Musterkarte.",
    "Abgabe nur in ganzen Verpackungseinheiten.",
    "Lieferzeit auf Anfrage, Sonderanfertigungen möglich.",
    "Bitte beachten Sie die beiliegenden Sicherheitshinweise.",
    "Ersatzteile sind mindestens zehn Jahre lieferbar.",
    "Rücknahme nur in original verschlossener Verpackung.",
    "Im Außenbereich nur mit Schutzabdeckung verwenden.",
    "Geräuscharmer Betrieb durch schallentkoppelte Befestigung.",
    "Gewährleistung gemäß unseren Lieferbedingungen.",
    "Schlüsselweite und Anzugsmoment siehe Tabelle im Katalog.",
    "Alle Maße in mm, Gewichte sind Circa-Angaben.",
    "Nicht für Gasinstallationen zugelassen.",
    "Prüfdruck 1,5-facher Nenndruck, werksgeprüft.",
    "Öl- und fettfrei verpackt.",
    "Überwurfmutter und Dichtung im Lieferumfang enthalten.",
    "Für Rohre aus Kupfer, Edelstahl und C-Stahl.",
    "Gehäuse aus schlagfestem Kunststoff, halogenfrei.",
    "Schutzklasse II, schutzisoliert.",
    "Die Länge kann bauseits gekürzt werden.",
    "Sonderlängen und Sonderfarben gegen Aufpreis.",
    "Anschlussmaße entsprechen der gültigen Norm.",
    "Für den Innen- und Außenbereich geeignet.",
    "UV-beständig und witterungsfest.",
    "Bei Temperaturen unter 5 °C nicht verarbeiten.",
    "Der Durchmesser ist auf dem Produkt dauerhaft gekennzeichnet.",
    "Kennzeichnung mit Größe, Werkstoff und Herstellungsdatum.",
    "Gefertigt nach DIN EN ISO 9001, CE-konform.",
    "Energiesparend durch geringe Stand-by-Leistung.",
    "Bei einem Austausch stets alle Dichtungen erneuern.",
    "Nur mit passenden Systemkomponenten verwenden.",
    "Trocken und staubfrei in der Originalverpackung lagern.",
    "Bitte Einbaulage und Durchflussrichtung beachten.",
    "Für Neubau und Sanierung gleichermaßen geeignet.",
    "Die Schutzfolie erst nach der Montage entfernen.",
    "Reinigung nur mit milden, nicht scheuernden Mitteln.",
    "Anschlüsse für Kupfer- und Verbundrohre lieferbar.",
    "Staffelpreise auf Anfrage.",
    "Jedes Stück wird einzeln geprüft.",
    "Maximale Zugkraft und Belastbarkeit siehe Datenblatt.",
    "Die Größe ist nach dem Anschlussdurchmesser zu wählen.",
    "Für die Befestigung die passende Schraube und den passenden Dübel verwenden.",
    "Hinweis: Das Gehäuse darf nicht geöffnet werden.",
    "Lieferung ohne Befestigungsmaterial.",
};
// The sentences of kGeneric contain no {S}, {X} or {N}, so they need no ExpandPattern pass and fit
// any template. Each one ends with a period. They are UTF-8 like the rest, "Öl- und fettfrei
// verpackt." starting with a two-byte character. kGenericCount is computed with std::size, so it
// follows edits to the list, and valid indices run from 0 to kGenericCount - 1.
inline constexpr uint32_t kGenericCount = uint32_t(std::size(kGeneric));

// Values of "Label: value" lines and of insert block parameters.
// clang-format off
inline constexpr const char* kMaterials[] = {
    "Messing", "Rotguss", "Edelstahl 1.4301", "Edelstahl 1.4404", "Kupfer", "Polypropylen",
    "PVC-U", "Stahl verzinkt", "Temperguss", "Aluminium", "Polyamid", "Gusseisen",
    "EPDM", "Keramik", "ABS", "Polycarbonat"};
// kMaterials above has sixteen entries and kSurfaces eight. Both hold UTF-8, so "gebürstet" counts
// 9 characters with U8Len but 10 bytes with size(). The longest material, "Edelstahl 1.4301", is
// 16 characters. Names with a material number, such as "Edelstahl 1.4404", contain a period and
// digits, so as a single word IsWordChar would reject them.
inline constexpr const char* kSurfaces[] = {
    "verchromt", "vernickelt", "blank", "pulverbeschichtet", "feuerverzinkt", "gebürstet",
    "matt", "eloxiert"};
// Eleven colour values. The entries with a RAL number are the longest, "verkehrsweiß RAL 9016" at
// 21 characters. "manhattan" also appears among Sanitär-Silikon's designs, so a colour can show up
// both as a design and as a value.
inline constexpr const char* kColors[] = {
    "weiß", "reinweiß RAL 9010", "verkehrsweiß RAL 9016", "grau", "anthrazit", "schwarz",
    "silber", "rot", "blau", "grün-gelb", "manhattan"};
// clang-format on
inline constexpr const char* kConnections[] = {
    "Rp 1/2\" Innengewinde", "R 3/4\" Außengewinde", "G 1/2\" Außengewinde", "Pressanschluss 15 mm",
    "Klemmring 15 mm",       "Steckmuffe DN 50",     "Flansch DN 50 PN 16",  "Lötanschluss 22 mm"};
// Ten nominal sizes in ascending order from 10 to 100. As plain ints they need NumText or
// AppendUInt to become text, for example 65 gives "65". kConnections above holds eight connection
// spellings with thread, press, clamp ring, socket, flange and solder joints. Its inch marks are
// escaped as \" inside the literals.
inline constexpr int kNominalSizes[] = {10, 15, 20, 25, 32, 40, 50, 65, 80, 100};

/// Qualifiers that turn a template's goods group name into the names of up to ten groups; the
/// first group of a template keeps the plain name.
inline constexpr const char* kGroupQualifiers[] = {
    "",           "Sonderabmessungen", "Zubehör",     "Sortimente", "Edelstahl",
    "Kunststoff", "Großabmessungen",   "Ersatzteile", "Sets",       "Auslaufprogramm"};

// Invented maker and supplier names: a start, one or two ends, for makers maybe a form.
inline constexpr const char* kNameStarts[] = {
    "Al",  "Bar", "Bel", "Cor", "Dal", "Dre",  "Ek",   "Fal",  "Gor", "Hel",
    "Ist", "Kar", "Lin", "Mor", "Nel", "Ost",  "Par",  "Quin", "Ral", "Sel",
    "Tav", "Ul",  "Var", "Wel", "Zor", "Bren", "Fris", "Grav", "Hol", "Stel"};
// Twenty endings, all plain ASCII like the thirty starts in kNameStarts above; "Kar" with "tek"
// gives "Kartek". One start with one end allows 30 × 20 = 600 names. One start with two ends
// allows 30 × 20 × 20 = 12000, counting pairs in which the same end repeats.
inline constexpr const char* kNameEnds[] = {"ano", "ix",  "tek", "mar", "dor", "vik", "ta",
                                            "lon", "sen", "vel", "tal", "quo", "rin", "vo",
                                            "ter", "mo",  "nex", "tra", "lum", "dan"};
// Ten optional company forms, four of them empty strings. A uniform pick over the array would
// therefore leave the name without a form in 4 of 10 cases. The other six are German trade words
// such as "Armaturen" or "Werke".
inline constexpr const char* kMakerForms[] = {"",          "",      "",        "",        "Technik",
                                              "Armaturen", "Werke", "Systeme", "Elektro", "Metall"};

// Spellings of the units per unit class, with weights where some are more common.
inline constexpr const char* kPieceUnits[] = {"Stk", "ST", "PCE", "Stück", "St", "STK", "C62"};
// Weights for kPieceUnits above, one per spelling in the same order, so both arrays must keep
// seven entries in step. They sum to 100: "Stk" weighs 35 of 100, "ST" 20, and "C62" only 2.
inline constexpr int kPieceUnitWeights[] = {35, 20, 18, 10, 8, 7, 2};
// Five spellings for ucMeter, from the symbol "m" to the word "Meter". Like the piece spellings
// they differ in case and length, so they cannot be assumed to be upper-case or to have one fixed
// width.
inline constexpr const char* kMeterUnits[] = {"m", "MTR", "lfm", "LM", "Meter"};
// Weights for kMeterUnits in the same order, summing to 100. "m" and "MTR" take 36 each, together
// 72 of 100, "lfm" 16, "LM" 9 and "Meter" 3.
inline constexpr int kMeterUnitWeights[] = {36, 36, 16, 9, 3};
// Three spellings for ucRoll, with no weight array beside them as the piece and meter spellings
// have. Below it, kPackingUnits holds seven packing sizes as decimal strings from "5" to "200".
// They can be appended as they are, without AppendUInt or NumText.
inline constexpr const char* kRollUnits[] = {"Rolle", "RO", "Rl"};

/// Packing units, where an article states one.
inline constexpr const char* kPackingUnits[] = {"5", "10", "20", "25", "50", "100", "200"};

/// Insert blocks: up to three lines whose "$" runs are filled in from an article's parameter
/// text. The generator knows each kind's parameters by its index.
inline constexpr const char* kInsertLines[][3] = {
    {"Abmessungen: Länge $$$$ mm x Breite $$$$ mm", "Höhe $$$$ mm", nullptr},
    {"Anschluss: $$$$$$$$$$$$$$$$", "Nennweite DN $$$, Betriebsdruck $$ bar", nullptr},
    {"Farbe: $$$$$$$$$$$$$$$", "Oberfläche: $$$$$$$$$$$$", nullptr},
    {"Nennspannung $$$ V, Leistung $$$$ W", "Schutzart IP$$", nullptr},
    {"Inhalt: $$$$ ml", "Verarbeitung bei $$ bis $$ °C", nullptr},
    {"Werkstoff: $$$$$$$$$$$$$$$", "Gewicht ca. $$$$$ kg", "Verpackungseinheit $$$ Stück"},
};
// Number of rows in kInsertLines, six, computed with std::size. Each row has three slots. In rows
// 0 to 4 the third slot is nullptr, so a row ends at its first nullptr, and only row 5 fills all
// three. A line can hold more than one run of '$', as "Verarbeitung bei $$ bis $$ °C" does. Each
// run is one place to fill, four characters long in "Höhe $$$$ mm".
inline constexpr int kInsertKindCount = int(std::size(kInsertLines));
