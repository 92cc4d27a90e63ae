// The update program's HTTP transfers: version requests to the back end and package downloads.
//
// Only http and https are spoken, also after redirects, and https peers are verified. A transfer ends
// early when the user closes the window.
#pragma once

#include "updater/progress_view.h"
#include "updater/reply_text.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace updater {

// GET of the server's base URL + `path`, at most 30 s, redirects followed, no headers of our own. The
// body of any reply (an error page too: the status is not looked at); empty when the transfer fails or
// `view` is cancelled.
std::string HttpGet(const ServerAddress& server, std::string_view path, const ProgressView& view);

enum class DownloadResult
{
    Ok,
    Failed,            // transfer error, status other than 200, empty body, file not writable
    ChecksumMismatch,  // complete, but not the package the reply named
    Cancelled,         // the user closed the window
};

// Downloads `url` into a new file at `path` (an old file there is replaced), with no time limit. Every
// received piece moves `view`'s bar (when the size is known) and sets its second status line to
// "Загружено: %.1f МБ из %.1f МБ" (or "Загружено: %.1f МБ" while the size is unknown). Ok only when
// the transfer succeeded with status 200, the file is not empty and, when `expectedSha256` is not
// empty, its SHA-256 equals that hex text (any case). The bytes go to DownloadTemporaryPath(`path`),
// which is renamed to `path` only then; on any other result neither file is left.
DownloadResult DownloadToFile(const std::string& url, const std::filesystem::path& path, ProgressView& view,
                              std::string_view expectedSha256 = {});

// Where DownloadToFile writes before the download is complete: `path` + ".part".
std::filesystem::path DownloadTemporaryPath(const std::filesystem::path& path);

} // namespace updater
