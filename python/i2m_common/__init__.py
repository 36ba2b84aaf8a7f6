"""What the viewer and the batch driver share: the version, regular files
opened without blocking, outputs written whole, and times. Below both
packages: it imports neither."""
