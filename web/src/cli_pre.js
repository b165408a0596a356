// The command line's environment is the process's: the messages' language follows LANG and the
// others as it does for the native program.
Module['preRun'] = [function () {
  for (const name of ['LC_ALL', 'LC_MESSAGES', 'LANG', 'LANGUAGE', 'COLUMNS']) {
    if (process.env[name] !== undefined) ENV[name] = process.env[name];
  }
}];
