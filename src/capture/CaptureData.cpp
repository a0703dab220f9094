#include "capture/CaptureData.h"

#include "model/CanonicalText.h"

namespace vemo {

namespace {

// An absent text equals only an absent one; the empty text is a text.
bool optionalTextsEqual(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || canonicallyEqual(*a, *b);
}

} // namespace

bool CaptureData::operator==(const CaptureData& other) const
{
    // The title and URL differ most often between open captures, so they are compared first.
    return optionalTextsEqual(title, other.title) && optionalTextsEqual(url, other.url)
           && canonicallyEqual(bundleId, other.bundleId) && canonicallyEqual(name, other.name);
}

} // namespace vemo
