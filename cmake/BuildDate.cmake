# Writes OUT with the build date (UTC, yyyy-mm-dd; SOURCE_DATE_EPOCH when set), leaving the file
# untouched when the date is the same.
string(TIMESTAMP ORVEX_BUILD_DATE "%Y-%m-%d" UTC)
file(CONFIGURE OUTPUT ${OUT} CONTENT "#pragma once
// Generated at every build by cmake/BuildDate.cmake: the build date, the version block's internal name.
inline constexpr char kOrvexBuildDate[] = \"${ORVEX_BUILD_DATE}\";
" @ONLY)
