// Disc metadata from a CDDB server over HTTP (cddb.cgi, protocol level 6). The greeting carries the
// user's own e-mail address; without one no request is sent.
#pragma once

#include "meta/meta_settings.h"
#include "meta/metadata_provider.h"

namespace vlr::meta {

class CddbProvider final : public MetadataProvider {
public:
    explicit CddbProvider(MetaSettings settings)
        : settings_(std::move(settings))
    { }
    Source source() const override { return Source::Cddb; }
    LookupResult lookup(const DiscQuery& disc, const std::atomic<bool>& cancel) override;

    // The address of one command: the configured cddb.cgi, the command's words joined by '+', the
    // greeting from the e-mail address, protocol level 6.
    static std::string commandUrl(const MetaSettings& settings, const std::string& command);

private:
    MetaSettings settings_;
};

} // namespace vlr::meta
