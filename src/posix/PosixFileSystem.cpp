// The POSIX adapter of the file-system port lives here.
