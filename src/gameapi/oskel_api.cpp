// The game API library. Its exported functions and the pipe client arrive with the game API work; until
// then the library exports nothing, so a game that looks for them fails to bind instead of calling code
// that does nothing.
