{"url": ["s1", "n1"], "system": [1, 1]}
