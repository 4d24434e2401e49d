// The phrase (文字列) in Qt's strings, for the window and its tests: the
// phrase's code itself is Qt-free (engine/PhraseText.h).
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "engine/PhraseText.h"

// The cells' characters (NormalisedPhrase) of the text.
QStringList PhraseCharacters(const QString& phrase);

// The count that PageLimits::MaxPhraseCharacters limits (NormalisedPhrase).
int PhraseLength(const QString& phrase);

// The cells' characters as code page 932 bytes, a character the code page
// lacks as its character reference. Raises Exception with
// PhraseTooLongMessage beyond the limit.
std::vector<std::string> PhraseCellBytes(const QString& phrase);
