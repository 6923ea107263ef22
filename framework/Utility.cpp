// Utility functions shared by the testing programs.
