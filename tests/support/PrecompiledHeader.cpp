// The unit that carries the test programs' precompiled header (GoogleTest and
// GoogleMock, see tests/CMakeLists.txt); it has no code of its own.
