#pragma once

#include "KvVersion.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// Every deliverable carries a version block: a small text with the version strings of the
// product, kept in its own section of the binary so the strings can be read from the file
// without loading it. Layout:
//   "\x7f" "KVVERSIONBLOCK\n"
//   "Translation=<lang><codepage> <lang><codepage> ...\n"   (four lower-case hex digits each)
//   "<lang><codepage>\<key>=<value>\n" ...
//   "\x7f" "END\n"

#define KV_VERSION_BLOCK_TEXT(description)                                                   \
    "\x7f"                                                                                   \
    "KVVERSIONBLOCK\n"                                                                       \
    "Translation=040904b0\n"                                                                 \
    "040904b0\\ProductName=" KURVEX_PRODUCT_NAME "\n"                                        \
    "040904b0\\ProductVersion=" KURVEX_FILE_VERSION "\n"                                     \
    "040904b0\\FileVersion=" KURVEX_FILE_VERSION "\n"                                        \
    "040904b0\\FileDescription=" description "\n"                                            \
    "040904b0\\CompanyName=" KURVEX_COMPANY_NAME "\n"                                        \
    "040904b0\\LegalCopyright=" KURVEX_LEGAL_COPYRIGHT "\n"                                  \
    "040904b0\\Comments=\n"                                                                  \
    "\x7f"                                                                                   \
    "END\n"

// Places a version block in the binary being built. `name` must be unique in that binary.
#define KV_DEFINE_VERSION_BLOCK(name, description)                                           \
    extern "C" __attribute__((used, visibility("default"), section(".kv_version")))          \
    const char name[] = KV_VERSION_BLOCK_TEXT(description);

struct TVersionTranslation
{
    quint16 Language = 0;
    quint16 CodePage = 0;
};

struct TVersionBlock
{
    QList<TVersionTranslation> Translations;
    // Keyed by "<lang><codepage>\<key>", for example "040904b0\FileVersion".
    QHash<QString, QString> Strings;
};

// Finds and parses the first version block in a file's bytes. False when there is none or it
// is cut short.
bool ParseVersionBlock(const QByteArray& bytes, TVersionBlock& block);

// Reads the version block of a file. False when the file cannot be read or has no block.
bool ReadVersionBlock(const QString& path, TVersionBlock& block);

// The block this binary was built with, parsed from its own memory: what the program file's
// section holds, known also when that file cannot be read.
TVersionBlock LinkedVersionBlock();

// The index of the translation to use for a user locale: the first by default; among several,
// an exact match of the language wins at once, else the last one with the same primary
// language (low 10 bits). -1 when there are none.
int SelectTranslation(const QList<TVersionTranslation>& translations, quint16 localeId);

// "<lang><codepage>\" as the strings of the block are keyed.
QString TranslationPrefix(const TVersionTranslation& t);
