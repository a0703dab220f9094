#pragma once

#include <QString>

#include <cstddef>

namespace vemo {

// The text's canonical (NFC) form: canonically equivalent texts have the same form.
QString canonicalForm(const QString& text);
// Texts compare as canonically equivalent Unicode strings, case- and diacritic-sensitively.
bool canonicallyEqual(const QString& a, const QString& b);
size_t canonicalHash(const QString& text, size_t seed = 0);
// Whether `part` occurs in `text`, both taken in their canonical form.
bool containsCanonically(const QString& text, const QString& part);

} // namespace vemo
