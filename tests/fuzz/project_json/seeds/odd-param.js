{"url": ["a", "../b"], "system": [0, 0.5], "param": [0.3, 2, 7.0, 7.0, 1], "audiourl": "file:///etc/passwd"}
