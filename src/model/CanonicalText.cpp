#include "model/CanonicalText.h"

#include <QHashFunctions>

namespace vemo {

QString canonicalForm(const QString& text) { return text.normalized(QString::NormalizationForm_C); }

bool canonicallyEqual(const QString& a, const QString& b) { return a == b || canonicalForm(a) == canonicalForm(b); }

size_t canonicalHash(const QString& text, size_t seed) { return qHash(canonicalForm(text), seed); }

bool containsCanonically(const QString& text, const QString& part)
{
    return canonicalForm(text).contains(canonicalForm(part));
}

} // namespace vemo
