// Compiled once to hold the tests' precompiled header.
