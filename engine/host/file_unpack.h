// Unpacking of flattened file names: "a@b@c" becomes the file "c" in folder "a/b".
#pragma once

// Moves every plain file in the folder whose name holds '@' to the path its
// '@'s spell, creating the folders on the way. Hidden, read-only and special
// files and folders are left alone, and so is any name with an empty, "." or
// ".." part. Returns the number of files moved.
int Runner_UnpackAtNames(const char* folder);
