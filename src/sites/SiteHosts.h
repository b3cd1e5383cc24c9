#pragma once

// Every host name the program talks to. Paths and queries live with the code
// that builds them.
namespace SiteHosts {
inline constexpr char kYouTubeWeb[] = "http://www.youtube.com";
inline constexpr char kGoogleVideoWeb[] = "http://video.google.com";
inline constexpr char kYouPornWeb[] = "http://www.youporn.com";
inline constexpr char kPornoTubeWeb[] = "http://www.pornotube.com";
inline constexpr char kPornoTubeMedia[] = "http://video.pornotube.com";
// The maker's search and version services: a setting (ProgramSettings).
}  // namespace SiteHosts
