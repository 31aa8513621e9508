// The header callbacks of the banner's requests to the advertising server.
#pragma once

namespace Download {
class CDownloadRequestBuilder;
}

namespace banner {
// "host" and a "referer" on port 85 with the address's folder.
void SetHost(Download::CDownloadRequestBuilder& builder);
// The view request's headers.
void FileNameGetterCallback(Download::CDownloadRequestBuilder& builder);
// The click request's headers.
void ClickUrlGetterCallback(Download::CDownloadRequestBuilder& builder);
} // namespace banner
