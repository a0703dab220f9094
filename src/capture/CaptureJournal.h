#pragma once

#include "capture/CaptureData.h"

#include <QString>

#include <memory>
#include <vector>

namespace vemo {

// A small file beside the store with the captures that are not in the store yet: the open
// ones, which exist only in memory, and ended ones whose records are not saved. A crash then
// loses only what happened since the file was last written; the next start records the rest.
// The file is private (mode 0600) and always replaced as a whole, so a reader sees either the
// old or the new list.
class CaptureJournal {
public:
    explicit CaptureJournal(QString path);

    const QString& path() const { return m_path; }

    // The captures in the file, in its order; none when there is no file. A file that cannot
    // be read or is damaged gives none, after one printed line.
    std::vector<std::shared_ptr<CaptureData>> read() const;
    // Replaces the file with `captures`; with none the file is removed. False, after one
    // printed line, when it could not.
    bool write(const std::vector<std::shared_ptr<CaptureData>>& captures) const;

private:
    QString m_path;
};

// Where the journal of the store at `storePath` lives.
QString captureJournalPath(const QString& storePath);

} // namespace vemo
