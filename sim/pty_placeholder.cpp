// Keeps the pseudo-terminal library buildable before its first source lands.
