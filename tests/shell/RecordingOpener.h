#pragma once

#include "platform/UrlOpener.h"

#include <QList>
#include <QUrl>

// Records what would have been opened in the browser instead of opening it.
struct RecordingOpener final : vemo::UrlOpener {
    QList<QUrl> opened;
    bool open(const QUrl& url) override
    {
        opened << url;
        return true;
    }
};
