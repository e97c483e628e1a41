#pragma once
// The one table of document kinds, chosen by the upper-cased extension of a path.

#include <QString>

namespace ru4 {

enum class DocumentKind { Compressed, Bundle, Rtf, RichView, PlainText };

DocumentKind kindOf(const QString &path);
QString upperExtension(const QString &path);  // ".TXT", or empty when the name has no dot

// Type numbers of the save dialog's own filter (1..23) by extension; others give 23 ("*.*").
int saveFilterIndexFor(const QString &path);
// The default extension that a save dialog type gives ("ru4" for type 1 ..., "" for "*.*").
QString defaultExtensionOfType(const QString &filter, int type);

inline constexpr char kSaveFilter[] =
    "RU4|*.ru4|RTF|*.rtf|TXT|*.txt|NFO|*.nfo|LOG|*.log|DIZ|*.diz|DIC|*.dic|PDB|*.pdb|INI|*.ini|HTML|*.html|"
    "HTM|*.htm|XHTML|*.xhtml|TPL|*.tpl|XML|*.xml|PHP|*.php|PHP3|*.php3|PHP5|*.php5|PHTML|*.phtml|INC|*.inc|"
    "JS|*.js|JSE|*.jse|RVF|*.rvf|*.*|*.*";
inline constexpr char kOpenFilter[] =
    "QV2;RU4|*.qv2;*.ru4|RTF|*.rtf|TXT,NFO,LOG,DIZ,PDB,INI,DIC|*.txt;*.nfo;*.log;*.diz;*.dic;*.pdb;*.ini|"
    "HTML,HTM,XHTML,TPL,XML|*.html;*.htm;*.xhtml;*.tpl;*.xml;*.otm|PHP,PHP3,PHP5,PHTML,INC|*.php;*.php3;*.php5;"
    "*.phtml;*.inc|JSE,JS|*.jse;*.js|RVF|*.rvf|*.*|*.*";

}  // namespace ru4
