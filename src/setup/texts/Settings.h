#pragma once
// Values fixed at build time. The web sites are reserved example names, never a real site.

namespace qf {

#ifndef QF_MAKER_SITE_HOST
#define QF_MAKER_SITE_HOST "www.tarnwick.example"
#endif
#ifndef QF_SECOND_SITE_HOST
#define QF_SECOND_SITE_HOST "www.quillfen.example"
#endif

inline constexpr const char* kMakerSiteHost = QF_MAKER_SITE_HOST;
inline constexpr const char* kMakerSiteUrl = "http://" QF_MAKER_SITE_HOST "/";
inline constexpr const char* kSecondSiteHost = QF_SECOND_SITE_HOST;
inline constexpr const char* kSecondSiteUrl = "http://" QF_SECOND_SITE_HOST "/";

}  // namespace qf
