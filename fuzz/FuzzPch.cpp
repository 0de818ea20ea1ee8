// Compiled once to hold the fuzz targets' precompiled header.
