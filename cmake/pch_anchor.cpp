// The one source of a target that only makes a precompiled header (cmake/pch.cmake).
